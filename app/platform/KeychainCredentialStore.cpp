#include <qt6keychain/keychain.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QList>
#include <QMap>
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

RuntimeError StoreError(const char* action, const QString& detail) {
  std::string description = "The password setting cannot be ";
  description += action;
  description += " the system's credential store";
  if (!detail.isEmpty()) {
    description += ": " + detail.toStdString();
  }
  return RuntimeError(description);
}

RuntimeError StoreError(const char* action, const QKeychain::Job& job) {
  return StoreError(action, job.errorString());
}

// The Secret Service's own answer on an entry. QtKeychain reports an entry in a locked
// collection as missing, on reading (its unlock prompt cancelled or impossible, as without a
// display) and on removing (it removes nothing and reports success). The service itself tells
// a locked entry from a missing one: its search lists locked matches apart. Entries are found
// by the attributes QtKeychain gives them, "server" for the service and "user" for the key.
constexpr char kSecretService[] = "org.freedesktop.secrets";
constexpr char kSecretPath[] = "/org/freedesktop/secrets";
constexpr int kSecretServiceTimeoutMs = 10000;

QDBusMessage CallSecretService(const QString& path, const QString& interface, const QString& method,
                               const QList<QVariant>& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(kSecretService, path, interface, method);
  call.setArguments(arguments);
  return QDBusConnection::sessionBus().call(call, QDBus::Block, kSecretServiceTimeoutMs);
}

// The label of the collection that holds the item at `itemPath`, such as "Login".
QString CollectionLabel(const QString& itemPath) {
  const QString collection = itemPath.left(itemPath.lastIndexOf('/'));
  const QDBusMessage reply =
      CallSecretService(collection, "org.freedesktop.DBus.Properties", "Get",
                        {QString("org.freedesktop.Secret.Collection"), QString("Label")});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return collection;
  }
  return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toString();
}

// What the Secret Service holds under the entry's attributes. Nothing is found also when it
// cannot be asked: another backend then answered, and its answer stands.
struct SecretServiceEntry {
  std::optional<QString> lockedIn;  // the label of a locked collection that holds the entry
  bool unlocked = false;            // an unlocked item holds it
};

SecretServiceEntry FindEntry(std::string_view service, std::string_view key) {
  using Attributes = QMap<QString, QString>;
  qDBusRegisterMetaType<Attributes>();
  const Attributes attributes{{"server", ToQString(service)}, {"user", ToQString(key)}};
  const QDBusMessage reply = CallSecretService(kSecretPath, "org.freedesktop.Secret.Service",
                                               "SearchItems", {QVariant::fromValue(attributes)});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
    return {};
  }
  const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
  const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
  SecretServiceEntry entry;
  if (!locked.isEmpty()) {
    entry.lockedIn = CollectionLabel(locked.first().path());
  }
  entry.unlocked = !unlocked.isEmpty();
  return entry;
}

RuntimeError LockedError(const char* action, const QString& collection) {
  return StoreError(action, "the keyring \"" + collection +
                                "\" that holds it is locked; unlock it and try again.");
}

class KeychainCredentialStore final : public CredentialStore {
 public:
  std::optional<std::string> Read(std::string_view service, std::string_view key) override {
    QKeychain::ReadPasswordJob job(ToQString(service));
    job.setKey(ToQString(key));
    RunToCompletion(job);
    if (job.error() == QKeychain::EntryNotFound) {
      if (const SecretServiceEntry entry = FindEntry(service, key); entry.lockedIn) {
        throw LockedError("read from", *entry.lockedIn);
      }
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
    const SecretServiceEntry entry = FindEntry(service, key);
    if (entry.lockedIn) {
      throw LockedError("removed from", *entry.lockedIn);
    }
    if (entry.unlocked) {
      throw StoreError("removed from", "the entry is still there.");
    }
  }
};

}  // namespace

std::unique_ptr<CredentialStore> MakeKeychainCredentialStore() {
  return std::make_unique<KeychainCredentialStore>();
}

}  // namespace platform
