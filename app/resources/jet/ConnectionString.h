#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace resources::jet {

// The key=value pairs of an OLE DB connection string. Keys are kept in lower case, so that
// look-ups ignore case; values are kept as written, less blanks around them and quotes.
class ConnectionString {
 public:
  // Throws platform::RuntimeError when the text is not a list of key=value pairs.
  static ConnectionString Parse(std::string_view text);

  std::optional<std::string> Find(std::string_view key) const;

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace resources::jet
