#include "ReadAheadCredentialStore.h"

#include <QObject>
#include <QThread>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <utility>

namespace platform {
namespace {

using Secret = std::optional<std::string>;
using Entry = std::pair<std::string, std::string>;  // service, key

// The calls waiting for the worker, which this object lives on. A call passes between the
// threads through the queue under its mutex; the worker's event loop is only told, by a queued
// call of RunQueued that carries nothing, that there is work. What one thread hands the other
// is thus ordered by the standard mutex alone, which thread checkers can follow.
class CallQueue final : public QObject {
  Q_OBJECT

 public:
  void Push(std::packaged_task<void()> call) {
    {
      const std::lock_guard lock(mutex_);
      calls_.push_back(std::move(call));
    }
    QMetaObject::invokeMethod(this, "RunQueued", Qt::QueuedConnection);
  }

  // A store call may wait in an event loop of its own, which delivers the next announcement
  // meanwhile: the calls queued since then wait for the outer run, one call at a time.
  Q_INVOKABLE void RunQueued() {
    if (running_) {
      return;
    }
    running_ = true;
    for (;;) {
      std::packaged_task<void()> next;
      {
        const std::lock_guard lock(mutex_);
        if (calls_.empty()) {
          running_ = false;
          return;
        }
        next = std::move(calls_.front());
        calls_.pop_front();
      }
      next();
    }
  }

 private:
  std::mutex mutex_;
  std::deque<std::packaged_task<void()>> calls_;
  bool running_ = false;  // only the worker reads or writes it
};

}  // namespace

struct ReadAheadCredentialStore::Impl {
  explicit Impl(std::unique_ptr<CredentialStore> wrapped) : store(std::move(wrapped)) {
    worker.setObjectName(QStringLiteral("credential store"));
    queue.moveToThread(&worker);
    worker.start();
  }

  ~Impl() {
    worker.quit();
    worker.wait();
  }

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Queues call for the worker; the future holds its result or what it threw.
  template <typename Call>
  auto Post(Call call) -> std::future<decltype(call())> {
    std::packaged_task<decltype(call())()> task(std::move(call));
    auto result = task.get_future();
    queue.Push(std::packaged_task<void()>([task = std::move(task)]() mutable { task(); }));
    return result;
  }

  std::future<Secret> PostRead(Entry entry) {
    return Post(
        [this, entry = std::move(entry)] { return store->Read(entry.first, entry.second); });
  }

  std::unique_ptr<CredentialStore> store;
  QThread worker;
  CallQueue queue;  // lives on the worker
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

#include "ReadAheadCredentialStore.moc"
