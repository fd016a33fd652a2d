/*
 * Builds page 0 of a database in memory with MakeHead and checks what DefinitionPage::Parse makes
 * of it. The checks cover the format, page size and page count read from the head and the file
 * size, whether a password is stored, and an exact password comparison. Heads or file sizes it
 * must not open make it throw RuntimeError. MakeHead writes the header in clear and then runs Rc4
 * with kDefinitionPageKey over the header range, so Parse has to undo that step before it can read
 * any field.
 */
#include "DefinitionPage.h"
#include "PageCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace resources::jet {
namespace {

// A page 0 as the engine writes it: signature, format byte, then the header range encrypted.
std::vector<std::uint8_t> MakeHead(std::uint8_t version, const std::u16string& password,
                                   double created) {
  // Format byte 0 selects the 2048-byte layout. Any other value, such as the 1 used in most cases,
  // selects 4096-byte pages.
  const bool jet3 = version == 0;
  std::vector<std::uint8_t> page(jet3 ? 2048 : 4096, 0);
  std::memcpy(page.data() + 4, "Standard Jet DB", 16);
  page[0x14] = version;
  // In the 2048-byte layout the password is placed at 0x42 as one byte per UTF-16 unit, with no
  // mask.
  if (jet3) {
    for (std::size_t i = 0; i < password.size(); ++i) {
      page[0x42 + i] = static_cast<std::uint8_t>(password[i]);
    }
  } else {
    // In the other layout the created double goes to 0x72, and its integer part becomes the mask.
    // The 40 bytes at 0x42 hold 20 little-endian UTF-16 units, each byte XORed with one byte of
    // the mask in turn. For 44568.67… the mask is 44568 (0xAE18), so the bytes are XORed with
    // 0x18, 0xAE, 0x00, 0x00, repeating. Units past the 20th are not stored.
    std::memcpy(page.data() + 0x72, &created, sizeof created);
    const auto mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(created));
    for (std::size_t i = 0; i < 40; ++i) {
      const char16_t unit = i / 2 < password.size() ? password[i / 2] : 0;
      const auto byte = static_cast<std::uint8_t>(i % 2 ? unit >> 8 : unit & 0xFF);
      page[0x42 + i] = byte ^ static_cast<std::uint8_t>(mask >> (8 * (i % 4)));
    }
  }
  // Encryption runs after the password is placed, so the password region is both masked and
  // encrypted. It covers 126 bytes from 0x18 in the 2048-byte layout and 128 in the other.
  Rc4(kDefinitionPageKey, std::span<std::uint8_t>(page.data() + 0x18, jet3 ? 126 : 128));
  return page;
}

TEST(DefinitionPage, ChecksThePasswordExactlyAsStored) {
  struct Case {
    std::uint8_t version;
    std::u16string stored;
    const char* given;
    bool matches;
  };
  // Case differences, prefixes and extensions must fail. Non-ASCII passwords given as UTF-8 must
  // match their UTF-16 form. The 20-unit password matches only at exactly 20 units. Bytes that are
  // not UTF-8 never match.
  const Case cases[] = {
      {1, u"password", "password", true},
      {1, u"password", "Password", false},
      {1, u"password", "", false},
      {1, u"password", "passwor", false},
      {1, u"password", "password1", false},
      {1, u"p\u00e4ss\u20ac", "p\xc3\xa4ss\xe2\x82\xac", true},
      {1, u"abcdefghijklmnopqrst", "abcdefghijklmnopqrst", true},
      {1, u"abcdefghijklmnopqrst", "abcdefghijklmnopqrstu", false},
      {0, u"secret", "secret", true},
      {0, u"secret", "SECRET", false},
      {0, u"secret", "", false},
      {0, u"caf\u00e9", "caf\xc3\xa9", true},
      {1, u"pw", "\xff\xfe", false},  // not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const auto head = MakeHead(c.version, c.stored, 44568.67692172454);
    // The file size passed is three pages, which passes the page-count check that the "too few
    // pages" case shows failing at two.
    const DefinitionPage page = DefinitionPage::Parse(head, head.size() * 3, "t.mdb");
    EXPECT_TRUE(page.HasPassword());
    EXPECT_EQ(page.PasswordMatches(c.given), c.matches);
  }
}

// An empty stored password makes HasPassword false. The page count is the file size divided by the
// page size, so 2048 * 5 gives 5.
TEST(DefinitionPage, TellsFormatAndNoPassword) {
  const auto jet3 = MakeHead(0, u"", 0);
  const DefinitionPage page3 = DefinitionPage::Parse(jet3, 2048 * 5, "t.mdb");
  EXPECT_EQ(page3.format(), DefinitionPage::Format::kJet3);
  EXPECT_EQ(page3.pageSize(), 2048u);
  EXPECT_EQ(page3.pageCount(), 5u);
  EXPECT_FALSE(page3.HasPassword());

  const auto jet4 = MakeHead(1, u"", 45000.5);
  const DefinitionPage page4 = DefinitionPage::Parse(jet4, 4096 * 3, "t.mdb");
  EXPECT_EQ(page4.format(), DefinitionPage::Format::kJet4);
  EXPECT_FALSE(page4.HasPassword());
}

TEST(DefinitionPage, RejectsWhatTheProviderDoesNotOpen) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> head;
    std::uint64_t size;
  };
  // Each of these heads differs from a valid one in a single byte: the format byte, one signature
  // byte, or byte 0.
  auto later = MakeHead(1, u"", 1);
  later[0x14] = 2;
  auto unsigned_ = MakeHead(1, u"", 1);
  unsigned_[5] = 'x';
  auto notZero = MakeHead(1, u"", 1);
  notZero[0] = 1;
  auto badDate = MakeHead(1, u"", 1);
  // A creation date far beyond any 32-bit day count: no mask can be made from it.
  {
    // Decrypts a copy, writes 1e300 as the creation date and encrypts it again. RC4 with the same
    // key applied twice restores the bytes, so the date changes and the rest of the header stays
    // as written.
    auto clear = badDate;
    Rc4(kDefinitionPageKey, std::span<std::uint8_t>(clear.data() + 0x18, 128));
    const double huge = 1e300;
    std::memcpy(clear.data() + 0x72, &huge, sizeof huge);
    Rc4(kDefinitionPageKey, std::span<std::uint8_t>(clear.data() + 0x18, 128));
    badDate = clear;
  }
  // The size cases reject an empty head, a head shorter than a page, a file size that is not a
  // whole number of pages (4096 * 3 + 100), and a two-page file.
  const Case cases[] = {
      {"empty", {}, 0},
      {"short", std::vector<std::uint8_t>(100, 0), 100},
      {"later format", later, 4096 * 3},
      {"no signature", unsigned_, 4096 * 3},
      {"first byte", notZero, 4096 * 3},
      {"part page", MakeHead(1, u"", 1), 4096 * 3 + 100},
      {"too few pages", MakeHead(1, u"", 1), 4096 * 2},
      {"date", badDate, 4096 * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(DefinitionPage::Parse(c.head, c.size, "t.mdb"), platform::RuntimeError);
  }
}

}  // namespace
}  // namespace resources::jet
