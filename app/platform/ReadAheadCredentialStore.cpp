#include "ReadAheadCredentialStore.h"

#include <QObject>
#include <QThread>
#include <future>
#include <map>
#include <utility>

namespace platform {

using Secret = std::optional<std::string>;
using Entry = std::pair<std::string, std::string>;  // service, key

struct ReadAheadCredentialStore::Impl {
  explicit Impl(std::unique_ptr<CredentialStore> wrapped) : store(std::move(wrapped)) {
    worker.setObjectName(QStringLiteral("credential store"));
    context.moveToThread(&worker);
    worker.start();
  }

  ~Impl() {
    worker.quit();
    worker.wait();
  }

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Queues call on the worker's event loop; the future holds its result or what it threw.
  template <typename Call>
  auto Post(Call call) -> std::future<decltype(call())> {
    using Result = decltype(call());
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(call));
    std::future<Result> result = task->get_future();
    QMetaObject::invokeMethod(
        &context, [task] { (*task)(); }, Qt::QueuedConnection);
    return result;
  }

  std::future<Secret> PostRead(Entry entry) {
    return Post(
        [this, entry = std::move(entry)] { return store->Read(entry.first, entry.second); });
  }

  std::unique_ptr<CredentialStore> store;
  QThread worker;
  QObject context;  // lives on the worker: what is posted to it runs there
  std::map<Entry, std::future<Secret>> readsAhead;
};

ReadAheadCredentialStore::ReadAheadCredentialStore(std::unique_ptr<CredentialStore> store)
    : impl_(std::make_unique<Impl>(std::move(store))) {}

ReadAheadCredentialStore::~ReadAheadCredentialStore() = default;

void ReadAheadCredentialStore::ReadAhead(std::string_view service, std::string_view key) {
  Entry entry(service, key);
  if (!impl_->readsAhead.contains(entry)) {
    std::future<Secret> read = impl_->PostRead(entry);
    impl_->readsAhead.emplace(std::move(entry), std::move(read));
  }
}

Secret ReadAheadCredentialStore::Read(std::string_view service, std::string_view key) {
  Entry entry(service, key);
  std::future<Secret> read;
  if (auto ahead = impl_->readsAhead.find(entry); ahead != impl_->readsAhead.end()) {
    read = std::move(ahead->second);
    impl_->readsAhead.erase(ahead);
  } else {
    read = impl_->PostRead(std::move(entry));
  }
  return read.get();
}

void ReadAheadCredentialStore::Write(std::string_view service, std::string_view key,
                                     std::string_view secret) {
  impl_->readsAhead.erase(Entry(service, key));
  impl_
      ->Post([this, entry = Entry(service, key), copy = std::string(secret)] {
        impl_->store->Write(entry.first, entry.second, copy);
      })
      .get();
}

void ReadAheadCredentialStore::Remove(std::string_view service, std::string_view key) {
  impl_->readsAhead.erase(Entry(service, key));
  impl_
      ->Post(
          [this, entry = Entry(service, key)] { impl_->store->Remove(entry.first, entry.second); })
      .get();
}

}  // namespace platform
