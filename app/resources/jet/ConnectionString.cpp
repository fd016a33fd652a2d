/*
 * Splits an OLE DB connection string into key and value pairs and answers look-ups by key. Parse
 * walks the text once from left to right, one piece per ';', and throws platform::RuntimeError
 * with kMalformed on the first piece it cannot read. Keys are trimmed and folded to lower case
 * before they go into values_, and Find folds its key the same way, so look-ups ignore ASCII case.
 */
#include "ConnectionString.h"

#include "platform/Error.h"

namespace resources::jet {
namespace {

constexpr const char* kMalformed =
    "Format of the initialization string does not conform to the OLE DB specification.";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// Only A to Z are folded; every other byte, including those of UTF-8 characters, stays as it is,
// so a non-ASCII key matches only the same bytes.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

ConnectionString ConnectionString::Parse(std::string_view text) {
  ConnectionString result;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Whichever of '=' and ';' comes first decides the piece: a ';' first means it has no key. In
    // "a=1;;b=2", the search from position 4 finds ';' at once, so the empty piece is skipped.
    const std::size_t equals = text.find_first_of("=;", pos);
    if (equals == std::string_view::npos || text[equals] == ';') {
      // Only an empty piece may stand without "=": ";;" and a trailing ";" are allowed.
      const std::size_t end = equals == std::string_view::npos ? text.size() : equals;
      if (!Trim(text.substr(pos, end - pos)).empty())
        throw platform::RuntimeError(kMalformed);
      pos = end + 1;
      continue;
    }
    const std::string_view key = Trim(text.substr(pos, equals - pos));
    if (key.empty())
      throw platform::RuntimeError(kMalformed);
    pos = equals + 1;
    while (pos < text.size() && IsBlank(text[pos]))
      ++pos;

    std::string value;
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
      // A quoted value is taken whole; the quote doubled inside it stands for one.
      const char quote = text[pos++];
      bool closed = false;
      while (pos < text.size()) {
        if (text[pos] == quote) {
          if (pos + 1 < text.size() && text[pos + 1] == quote) {
            value += quote;
            pos += 2;
            continue;
          }
          ++pos;
          closed = true;
          break;
        }
        value += text[pos++];
      }
      if (!closed)
        throw platform::RuntimeError(kMalformed);
      while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
      // After the closing quote only blanks may come before the ';' or the end of the text; ++pos
      // then steps past the ';', or past the end, which stops the loop.
      if (pos < text.size() && text[pos] != ';')
        throw platform::RuntimeError(kMalformed);
      ++pos;
    } else {
      std::size_t end = text.find(';', pos);
      if (end == std::string_view::npos)
        end = text.size();
      // An unquoted value runs to the next ';', so it may hold '=': "k=a=b" gives k the value
      // "a=b".
      value = std::string(Trim(text.substr(pos, end - pos)));
      pos = end + 1;
    }
    // A key given twice keeps its last value.
    result.values_[Lower(key)] = std::move(value);
  }
  return result;
}

std::optional<std::string> ConnectionString::Find(std::string_view key) const {
  const auto it = values_.find(Lower(key));
  if (it == values_.end())
    return std::nullopt;
  return it->second;
}

}  // namespace resources::jet
