#pragma once

// A password setting for tests: answers its value, or throws its failure when one is set.

#include <optional>
#include <string>
#include <utility>

#include "platform/Error.h"
#include "resources/PasswordSetting.h"

namespace testing_support {

class FixedPasswordSetting : public resources::PasswordSetting {
 public:
  explicit FixedPasswordSetting(std::string password = {}) : value(std::move(password)) {}

  std::string Read() override {
    if (failure) {
      throw *failure;
    }
    return value;
  }

  std::string value;
  std::optional<platform::RuntimeError> failure;
};

}  // namespace testing_support
