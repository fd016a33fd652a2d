#include "PasswordLine.h"

#include "resources/jet/PageCodec.h"

namespace passwordline {
namespace {

// A character takes at most three UTF-8 bytes for each UTF-16 unit it needs.
constexpr std::size_t kMaxPasswordBytes = 3 * kMaxPasswordCharacters;

PasswordLineError TooLong() {
  return PasswordLineError("the password is longer than " + std::to_string(kMaxPasswordCharacters) +
                           " characters, the most a Jet database password holds");
}

}  // namespace

std::optional<std::string> ReadPasswordLine(std::istream& in) {
  std::string line;
  bool ended = false;
  char character = 0;
  // Room for the longest password, a carriage return, and one byte more to see that it is over.
  while (line.size() <= kMaxPasswordBytes + 1 && in.get(character)) {
    if (character == '\n') {
      ended = true;
      break;
    }
    line += character;
  }
  if (!ended && line.empty() && !in) {
    return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  if (line.find('\0') != std::string::npos) {
    throw PasswordLineError("the password holds a NUL character");
  }
  if (line.size() > kMaxPasswordBytes) {
    throw TooLong();
  }
  const std::optional<std::u16string> units = resources::jet::Utf8ToUtf16(line);
  if (!units) {
    throw PasswordLineError("the password is not UTF-8 text");
  }
  if (units->size() > kMaxPasswordCharacters) {
    throw TooLong();
  }
  return line;
}

}  // namespace passwordline
