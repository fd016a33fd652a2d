// The pixel-grid reader: a grid gives exactly the pixels drawn, and a grid that is not what it
// claims to be is refused with the line at fault.

#include <gtest/gtest.h>
#include <QImage>
#include <stdexcept>
#include <string>

#include "PixelGrid.h"

namespace {

using iconbuild::ReadPixelGrid;

// One 3 x 3 grid covers a comment line before the palette, a blank line, mixed-case hex digits, a
// comment line inside the grid and a CRLF row ending; '.' is used without a palette entry.
TEST(PixelGrid, EveryPixelIsItsPaletteColourOrTransparent) {
  const QString text =
      "; a comment before the palette\n"
      "k 102030\n"
      "w FFffFe\n"
      "\n"
      "k.w\n"
      "; a comment inside the grid\n"
      "...\r\n"
      "wkk\n";
  const QImage image = ReadPixelGrid(text, 3);
  ASSERT_EQ(image.size(), QSize(3, 3));
  EXPECT_EQ(image.pixel(0, 0), qRgb(0x10, 0x20, 0x30));
  // Only the alpha of a '.' pixel is checked, because a transparent pixel keeps no colour that the
  // reader has to set.
  EXPECT_EQ(qAlpha(image.pixel(1, 0)), 0);
  EXPECT_EQ(image.pixel(2, 0), qRgb(0xFF, 0xFF, 0xFE));
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(qAlpha(image.pixel(x, 1)), 0) << x;
  }
  EXPECT_EQ(image.pixel(0, 2), qRgb(0xFF, 0xFF, 0xFE));
  EXPECT_EQ(image.pixel(2, 2), qRgb(0x10, 0x20, 0x30));
}

TEST(PixelGrid, RefusesWhatIsNotAGridOfItsSize) {
  struct Case {
    const char* what;
    QString text;
    const char* line;  // the line the message names
  };
  // "a row too few" and "an empty text" only require the word "line", because the test fixes no
  // line number for input that ends early.
  const Case cases[] = {
      {"a row too short", "k 000000\nkk\nk\n", "line 3"},
      {"a row too long", "k 000000\nkk\nkkk\n", "line 3"},
      {"a row too many", "k 000000\nkk\nkk\nkk\n", "line 4"},
      {"a row too few", "k 000000\nkk\n", "line"},
      {"an unnamed colour", "k 000000\nkk\nkx\n", "line 3"},
      {"a colour named twice", "k 000000\nk 111111\nkk\nkk\n", "line 2"},
      {"the transparent pixel named", ". 000000\n..\n..\n", "line 1"},
      {"a colour that is not hex", "k 00zz00\nkk\nkk\n", "line 1"},
      {"a signed colour", "k +00000\nkk\nkk\n", "line 1"},
      {"a palette line after the grid", "k 000000\nkk\nw ffffff\n", "line 3"},
      {"an empty text", "", "line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case that does not throw is recorded as a failure and the loop goes on; an exception of
    // another type is not caught here and fails the test.
    try {
      ReadPixelGrid(c.text, 2);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(c.line), std::string::npos) << error.what();
    }
  }
  // Sizes 0 and 257 are refused even with a valid palette line, and the tests here accept 2, 3 and
  // 16.
  EXPECT_THROW(ReadPixelGrid("k 000000\n", 0), std::invalid_argument);
  EXPECT_THROW(ReadPixelGrid("k 000000\n", 257), std::invalid_argument);
}

}  // namespace
