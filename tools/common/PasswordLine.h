#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>

namespace passwordline {

// The most characters (UTF-16 code units) that a Jet 4 database password holds.
inline constexpr std::size_t kMaxPasswordCharacters = 20;

// A line that cannot be a database password. The message names the rule, never the line.
class PasswordLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One line of `in` without its line end ("\n" or "\r\n"); nothing when the input ends before
// its first byte. Reads no further than the longest password and its line end, so an endless
// or huge input is refused quickly. Throws PasswordLineError for a line that holds a NUL
// character, is not UTF-8 text, or is longer than kMaxPasswordCharacters.
std::optional<std::string> ReadPasswordLine(std::istream& in);

}  // namespace passwordline
