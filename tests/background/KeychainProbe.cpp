// ozk_keychain_probe read|unreachable: reads the password setting through the real credential
// store for the password command's test. "read" prints whether an entry was found and a digest
// of it (never the password); "unreachable" expects the read to fail with a description.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <iostream>

#include "platform/CredentialStore.h"
#include "platform/Error.h"
#include "resources/StoredPasswordSetting.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "read";
  const auto store = platform::MakeKeychainCredentialStore();
  try {
    const auto secret = store->Read(resources::kPasswordService, resources::kPasswordKey);
    if (mode == "unreachable") {
      std::cout << "read without a store\n";
      return 1;
    }
    if (!secret) {
      std::cout << "none\n";
      return 0;
    }
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(secret->data(), static_cast<qsizetype>(secret->size())),
                                 QCryptographicHash::Sha256);
    std::cout << "sha256 " << digest.toHex().toStdString() << "\n";
    return 0;
  } catch (const platform::RuntimeError& error) {
    std::cout << "error: " << error.Description() << "\n";
    return mode == "unreachable" ? 0 : 1;
  }
}
