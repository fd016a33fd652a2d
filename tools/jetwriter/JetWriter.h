#pragma once

// Writes Jet 4 databases (the format of the Microsoft Jet 4.0 engine, 4096-byte pages) holding
// one user table, `Images`, with the columns `ParamName`, `ParamType` and `ParamValue`. Used to
// make test fixtures with chosen rows, sizes and passwords, and the demo resource database.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace jetwriter {

// The type of the `ParamType` column.
enum class TypeColumn {
  LongInteger,  // 32-bit signed integer (the usual one)
  Integer,      // 16-bit signed integer
  Double,       // IEEE double
  Text,         // Text (255)
};

struct ImageRow {
  std::string name;  // ParamName, UTF-8, at most 255 characters
  // ParamType as written: a decimal number that fits the column, or any text of at most 255
  // characters for TypeColumn::Text.
  std::string type = "1";
  // ParamValue; std::nullopt writes Null, an empty vector a zero-length value.
  std::optional<std::vector<std::uint8_t>> value;
};

struct Options {
  // The database password, UTF-8, at most 20 characters; empty for a database without one.
  std::string password;
  TypeColumn typeColumn = TypeColumn::LongInteger;
  // Creation date in days since 1899-12-30 (it also masks the password); the current time when
  // not given.
  std::optional<double> creationDate;
};

// A row or option that cannot be written. The message never contains the password.
class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a long value of a given size is stored: in the row itself, as one row on a long-value
// page, or as a chain of long-value pages.
enum class ValueStorage { Inline, SinglePage, Chained };
inline constexpr std::size_t kMaxInlineValue = 64;
inline constexpr std::size_t kMaxSinglePageValue = 4080;
// Payload of one page in a chain (the rest of the row is the pointer to the next page).
inline constexpr std::size_t kChainedBytesPerPage = 4076;
// The largest value the format can describe (30-bit length).
inline constexpr std::size_t kMaxValueSize = 0x3FFFFFFF;
ValueStorage StorageFor(std::size_t size);

// The whole database file as bytes. Throws WriteError.
std::vector<std::uint8_t> BuildImagesDatabase(const std::vector<ImageRow>& rows,
                                              const Options& options = {});

// Writes the database to a temporary file beside `path` and renames it over `path`, so that
// `path` never holds a partly written database. A database with a password is made readable by
// its owner only. Throws WriteError (also for file-system failures).
void WriteImagesDatabase(const std::filesystem::path& path, const std::vector<ImageRow>& rows,
                         const Options& options = {});

}  // namespace jetwriter
