/*
 * Recognises a Jet 3 or Jet 4 database from its first bytes and its size, and takes the page key
 * and the stored password from them. Read checks the path with stat, opens the file, reads up to
 * kHeadLength bytes and hands them to Parse. Parse checks the signature and the version byte and
 * that the size is a whole number of pages. It then deciphers the encrypted part of the header
 * into a local copy and keeps the key and the unmasked password. HasPassword and PasswordMatches
 * read only that stored password.
 */
#include "DefinitionPage.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "LittleEndian.h"
#include "PageCodec.h"
#include "platform/Error.h"

namespace resources::jet {
namespace {

constexpr std::size_t kEncryptedStart = 0x18;
constexpr std::size_t kJet3EncryptedLength = 126;
constexpr std::size_t kJet4EncryptedLength = 128;
// 0x18 + 128 = 152 bytes, which holds the encrypted part of either format.
constexpr std::size_t kHeadLength = kEncryptedStart + kJet4EncryptedLength;
constexpr std::size_t kVersionOffset = 0x14;
constexpr std::size_t kDatabaseKeyOffset = 0x3E;
constexpr std::size_t kPasswordOffset = 0x42;
constexpr std::size_t kCreationDateOffset = 0x72;
constexpr char kSignature[] = "Standard Jet DB";

[[noreturn]] void Unrecognized(const std::string& path) {
  throw platform::RuntimeError("Unrecognized database format '" + path + "'.");
}

}  // namespace

DefinitionPage DefinitionPage::Read(const std::string& path) {
  struct stat info {};
  // Calling stat before fopen lets a missing path, a directory and a file that is not regular each
  // get their own message.
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      throw platform::RuntimeError("Could not find file '" + path + "'.");
    }
    throw platform::RuntimeError("Cannot open the file '" + path + "': " + std::strerror(errno) +
                                 ".");
  }
  if (S_ISDIR(info.st_mode)) {
    throw platform::RuntimeError("Cannot open '" + path + "': it is a directory.");
  }
  if (!S_ISREG(info.st_mode)) {
    throw platform::RuntimeError("Cannot open '" + path + "': it is not a regular file.");
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) {
    throw platform::RuntimeError("Cannot open the file '" + path + "': " + std::strerror(errno) +
                                 ".");
  }
  std::vector<std::uint8_t> head(kHeadLength);
  const std::size_t got = std::fread(head.data(), 1, head.size(), file.get());
  // A file shorter than the head gives a short read; Parse then rejects it as unrecognised.
  head.resize(got);
  return Parse(head, static_cast<std::uint64_t>(info.st_size), path);
}

DefinitionPage DefinitionPage::Parse(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                     const std::string& path) {
  // sizeof kSignature counts the closing NUL, so 16 bytes from offset 4 must match, the NUL
  // included.
  if (head.size() < kHeadLength || fileSize < kHeadLength || head[0] != 0 ||
      std::memcmp(head.data() + 4, kSignature, sizeof kSignature) != 0) {
    Unrecognized(path);
  }
  DefinitionPage page;
  switch (head[kVersionOffset]) {
    case 0x00:
      page.format_ = Format::kJet3;
      break;
    case 0x01:
      page.format_ = Format::kJet4;
      break;
    default:  // 0x02 and up are the later Access formats, which this provider does not open
      Unrecognized(path);
  }
  // Example: a Jet 4 file of 12288 bytes holds 3 pages and passes; one of 8192 bytes (2 pages) or
  // of 12289 bytes fails.
  if (fileSize % page.pageSize() != 0 || fileSize / page.pageSize() < 3) {
    throw platform::RuntimeError("The database '" + path +
                                 "' is damaged: it does not end on a whole page.");
  }
  page.pageCount_ = fileSize / page.pageSize();

  std::uint8_t header[kHeadLength];
  // The input span is const, so the bytes are deciphered in a local copy.
  std::memcpy(header, head.data(), kHeadLength);
  const std::size_t encrypted =
      page.format_ == Format::kJet3 ? kJet3EncryptedLength : kJet4EncryptedLength;
  // Jet 3 deciphers 126 bytes from 0x18 and Jet 4 deciphers 128, so in both cases the password
  // field at 0x42 is covered.
  Rc4(kDefinitionPageKey, std::span<std::uint8_t>(header + kEncryptedStart, encrypted));

  page.databaseKey_ = Le32(header + kDatabaseKeyOffset);
  if (page.format_ == Format::kJet3) {
    std::memcpy(page.password_.data(), header + kPasswordOffset, 20);
  } else {
    double created = 0;
    std::memcpy(&created, header + kCreationDateOffset, sizeof created);
    // The fraction of the day is dropped: 36526.75 gives day 36526.
    const double day = std::floor(created);
    // The mask is the creation day as a 32-bit integer; a date outside that range is no date
    // the engine writes.
    if (!(day >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
          day <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
      Unrecognized(path);
    }
    // Each byte i of the field is XORed with byte i % 4 of the mask, taken from the low byte up.
    // Only Jet 4 does this; Jet 3 copies its 20 bytes as they are.
    const auto mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(day));
    for (std::size_t i = 0; i < 40; ++i) {
      page.password_[i] =
          header[kPasswordOffset + i] ^ static_cast<std::uint8_t>(mask >> (8 * (i % 4)));
    }
  }
  return page;
}

bool DefinitionPage::HasPassword() const {
  // Any nonzero byte in the field counts as a password.
  for (std::uint8_t byte : password_) {
    if (byte != 0)
      return true;
  }
  return false;
}

bool DefinitionPage::PasswordMatches(std::string_view password) const {
  if (format_ == Format::kJet3) {
    // One byte a character: characters up to U+00FF stand for themselves.
    const std::optional<std::u16string> units = Utf8ToUtf16(password);
    if (!units || units->size() > 20)
      return false;
    for (std::size_t i = 0; i < 20; ++i) {
      const char16_t given = i < units->size() ? (*units)[i] : 0;
      if (given > 0xFF || password_[i] != given)
        return false;
    }
    return true;
  }
  const std::optional<std::u16string> units = Utf8ToUtf16(password);
  if (!units || units->size() > 20)
    return false;
  for (std::size_t i = 0; i < 20; ++i) {
    // Jet 4 keeps each character as two bytes, low byte first.
    const char16_t stored = static_cast<char16_t>(password_[2 * i] | password_[2 * i + 1] << 8);
    const char16_t given = i < units->size() ? (*units)[i] : 0;
    if (stored != given)
      return false;
  }
  return true;
}

}  // namespace resources::jet
