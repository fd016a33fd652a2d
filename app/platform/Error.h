#pragma once

#include <string>
#include <utility>

namespace platform {

// The runtime's error object: every failure that a handler can trap travels as this one type,
// carrying the text the failing component gave and, where the runtime defines one, its number.
class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(std::string description, long number = 0)
      : description_(std::move(description)), number_(number) {}

  const std::string& Description() const noexcept { return description_; }
  long Number() const noexcept { return number_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::string description_;
  long number_;
};

// Error numbers the runtime itself raises.
namespace error_number {
inline constexpr long kOverflow = 6;
inline constexpr long kDivisionByZero = 11;
inline constexpr long kFileNotFound = 53;
inline constexpr long kPermissionDenied = 70;
inline constexpr long kPathFileAccess = 75;
inline constexpr long kInvalidPicture = 481;
}  // namespace error_number

}  // namespace platform
