#include <qt6keychain/keychain.h>
#include <QEventLoop>
#include <QString>

#include "CredentialStore.h"
#include "Error.h"
#include "QtText.h"

namespace platform {
namespace {

using qt::ToQString;

// Starts the job and waits for its end. QtKeychain reports only through its finished signal,
// so a local loop runs until then.
void RunToCompletion(QKeychain::Job& job) {
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
}

RuntimeError StoreError(const char* action, const QKeychain::Job& job) {
  std::string description = "The password setting cannot be ";
  description += action;
  description += " the system's credential store";
  const QString detail = job.errorString();
  if (!detail.isEmpty()) {
    description += ": " + detail.toStdString();
  }
  return RuntimeError(description);
}

class KeychainCredentialStore final : public CredentialStore {
 public:
  std::optional<std::string> Read(std::string_view service, std::string_view key) override {
    QKeychain::ReadPasswordJob job(ToQString(service));
    job.setKey(ToQString(key));
    RunToCompletion(job);
    if (job.error() == QKeychain::EntryNotFound) {
      return std::nullopt;
    }
    if (job.error() != QKeychain::NoError) {
      throw StoreError("read from", job);
    }
    const QByteArray secret = job.binaryData();
    return std::string(secret.constData(), static_cast<std::size_t>(secret.size()));
  }

  void Write(std::string_view service, std::string_view key, std::string_view secret) override {
    QKeychain::WritePasswordJob job(ToQString(service));
    job.setKey(ToQString(key));
    job.setBinaryData(QByteArray(secret.data(), static_cast<qsizetype>(secret.size())));
    RunToCompletion(job);
    if (job.error() != QKeychain::NoError) {
      throw StoreError("written to", job);
    }
  }

  void Remove(std::string_view service, std::string_view key) override {
    QKeychain::DeletePasswordJob job(ToQString(service));
    job.setKey(ToQString(key));
    RunToCompletion(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
      throw StoreError("removed from", job);
    }
  }
};

}  // namespace

std::unique_ptr<CredentialStore> MakeKeychainCredentialStore() {
  return std::make_unique<KeychainCredentialStore>();
}

}  // namespace platform
