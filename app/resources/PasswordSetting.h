#pragma once

#include <string>

namespace resources {

// The resource database's password, kept outside the program. Read throws
// platform::RuntimeError when the setting's store cannot be reached.
class PasswordSetting {
 public:
  virtual ~PasswordSetting() = default;
  virtual std::string Read() = 0;
};

}  // namespace resources
