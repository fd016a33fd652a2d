#pragma once

#include <string>

#include "PasswordSetting.h"
#include "platform/CredentialStore.h"

namespace resources {

// Where the resource database's password is kept in the credential store.
inline constexpr char kPasswordService[] = "ozKALDRA";
inline constexpr char kPasswordKey[] = "resources.rc";

// The password setting read from the credential store. No entry is an empty password.
class StoredPasswordSetting final : public PasswordSetting {
 public:
  explicit StoredPasswordSetting(platform::CredentialStore& store) : store_(store) {}
  std::string Read() override;

 private:
  platform::CredentialStore& store_;
};

}  // namespace resources
