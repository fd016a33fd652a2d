#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The system's credential store (Secret Service on Linux, Credential Manager on Windows).
// Secrets never pass into a description. Every call that cannot reach the store throws
// RuntimeError.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The secret stored under service and key; no value when there is no such entry.
  virtual std::optional<std::string> Read(std::string_view service, std::string_view key) = 0;
  virtual void Write(std::string_view service, std::string_view key, std::string_view secret) = 0;
  // Removes the entry; an entry that is not there is not a failure.
  virtual void Remove(std::string_view service, std::string_view key) = 0;
};

// The store over QtKeychain, never falling back to a file in the clear. Needs a live
// QCoreApplication; each call waits for its job in a local event loop.
std::unique_ptr<CredentialStore> MakeKeychainCredentialStore();

}  // namespace platform
