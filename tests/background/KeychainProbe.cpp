// ozk_keychain_probe read|read-ahead|unreachable|unreachable-ahead: reads the password setting
// through the real credential store for the password command's test. "read" prints whether an
// entry was found and a digest of it (never the password); "unreachable" expects the read to
// fail with a description. The "-ahead" modes do the same through a read started ahead on the
// store's worker thread, as the program does.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <iostream>
#include <memory>

#include "platform/CredentialStore.h"
#include "platform/Error.h"
#include "platform/ReadAheadCredentialStore.h"
#include "resources/StoredPasswordSetting.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "read";
  const bool ahead = mode.ends_with("-ahead");
  const bool unreachable = mode.starts_with("unreachable");
  std::unique_ptr<platform::CredentialStore> store = platform::MakeKeychainCredentialStore();
  if (ahead) {
    auto readAhead = std::make_unique<platform::ReadAheadCredentialStore>(std::move(store));
    readAhead->ReadAhead(resources::kPasswordService, resources::kPasswordKey);
    store = std::move(readAhead);
  }
  try {
    const auto secret = store->Read(resources::kPasswordService, resources::kPasswordKey);
    if (unreachable) {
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
    return unreachable ? 0 : 1;
  }
}
