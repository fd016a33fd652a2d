#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace resources::jet {

// What the database definition page (page 0) of a Jet file tells before anything else is read:
// its format, page size, page key and the stored database password.
class DefinitionPage {
 public:
  enum class Format { kJet3, kJet4 };

  // Reads page 0 from `path` and checks it, with the file's size. Throws platform::RuntimeError
  // with a description naming the file for a missing file, a directory, an unreadable file, a
  // file that is not a Jet 3 or Jet 4 database, and one whose size is not a whole number of
  // pages.
  static DefinitionPage Read(const std::string& path);

  // Checks the first bytes of a file of `fileSize` bytes. The same checks as Read, for bytes
  // already in memory; `path` only names the file in descriptions.
  static DefinitionPage Parse(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                              const std::string& path);

  Format format() const { return format_; }
  std::size_t pageSize() const { return format_ == Format::kJet3 ? 2048 : 4096; }
  std::uint64_t pageCount() const { return pageCount_; }
  std::uint32_t databaseKey() const { return databaseKey_; }
  bool HasPassword() const;
  // Whether `password` (UTF-8) is the database password, compared exactly as stored.
  bool PasswordMatches(std::string_view password) const;

 private:
  Format format_ = Format::kJet4;
  std::uint64_t pageCount_ = 0;
  std::uint32_t databaseKey_ = 0;
  // The password field with its mask taken off: 20 single bytes in Jet 3, 40 bytes of UTF-16LE
  // in Jet 4.
  std::array<std::uint8_t, 40> password_{};
};

}  // namespace resources::jet
