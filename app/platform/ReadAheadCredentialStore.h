#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "CredentialStore.h"

namespace platform {

// A credential store that makes every call of the store it wraps on a worker thread of its own,
// one call at a time and in the order made. The worker runs an event loop, as the store's jobs
// need. ReadAhead starts a read there at once and returns; the next Read of the same entry waits
// for it and then answers what it found, or throws what it threw, exactly as a read in place.
// Write and Remove of that entry drop a read still held, so that Read then reads anew.
//
// Calls come from one thread at a time. QtKeychain keeps its job queue on the thread of its
// first job, so a process that uses this store makes all its store calls through it. Released,
// it waits for the call running on the worker, if any; a process that ends at once (std::_Exit)
// leaves the worker as it is.
class ReadAheadCredentialStore final : public CredentialStore {
 public:
  explicit ReadAheadCredentialStore(std::unique_ptr<CredentialStore> store);
  ~ReadAheadCredentialStore() override;
  ReadAheadCredentialStore(const ReadAheadCredentialStore&) = delete;
  ReadAheadCredentialStore& operator=(const ReadAheadCredentialStore&) = delete;

  // Starts reading the entry now; never throws what the read throws.
  void ReadAhead(std::string_view service, std::string_view key);

  std::optional<std::string> Read(std::string_view service, std::string_view key) override;
  void Write(std::string_view service, std::string_view key, std::string_view secret) override;
  void Remove(std::string_view service, std::string_view key) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
