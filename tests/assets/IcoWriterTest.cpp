// The icon writer on small images whose every pixel is known: what it writes reads back the
// same through Qt's reader, rows of odd widths included.

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImageReader>
#include <QSet>
#include <stdexcept>

#include "IcoFile.h"
#include "IcoWriter.h"

namespace {

using iconbuild::EncodeIco;
using iconbuild::IcoImage;

// Decodes image number `image` of an .ico held in memory with Qt's own reader; gives a null image
// when that index cannot be reached, and converts to ARGB32 so tests compare straight, not
// premultiplied, colour.
QImage ReadBack(const QByteArray& ico, int image = 0) {
  QBuffer buffer;
  buffer.setData(ico);
  QImageReader reader(&buffer, "ico");
  if (!reader.jumpToImage(image)) {
    return {};
  }
  return reader.read().convertToFormat(QImage::Format_ARGB32);
}

// Five by three, so that neither colour rows nor mask rows fill whole four-byte words.
QImage Fixture() {
  // Every colour differs by position (red 40 per column, green 80 per row, blue falling 30 per
  // column), so a swapped, shifted or mispadded row shows up as a wrong pixel.
  QImage image(5, 3, QImage::Format_ARGB32);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      image.setPixel(x, y, qRgba(40 * x, 80 * y, 200 - 30 * x, 255));
    }
  }
  image.setPixel(0, 0, qRgba(0, 0, 0, 0));
  image.setPixel(4, 2, qRgba(0, 0, 0, 0));
  image.setPixel(2, 1, qRgba(250, 10, 10, 90));  // partly transparent
  return image;
}

TEST(IcoWriter, TrueColourKeepsEveryPixelAndItsAlpha) {
  const QImage fixture = Fixture();
  const QImage read = ReadBack(EncodeIco({IcoImage{fixture, 32}}));
  ASSERT_EQ(read.size(), fixture.size());
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const QRgb got = read.pixel(x, y);
      const QRgb want = fixture.pixel(x, y);
      EXPECT_EQ(qAlpha(got), qAlpha(want)) << x << "," << y;
      // Opaque pixels must come back exactly; fully transparent ones are checked for alpha only,
      // since their colour is not compared.
      if (qAlpha(want) == 255) {
        EXPECT_EQ(got, want) << x << "," << y;
      } else if (qAlpha(want) > 0) {
        // Qt's reader goes through premultiplied colour, which rounds a little.
        EXPECT_NEAR(qRed(got), qRed(want), 3) << x << "," << y;
        EXPECT_NEAR(qGreen(got), qGreen(want), 3) << x << "," << y;
        EXPECT_NEAR(qBlue(got), qBlue(want), 3) << x << "," << y;
      }
    }
  }
}

TEST(IcoWriter, PaletteImageKeepsColoursAndMasksBelowHalfAlpha) {
  const QImage fixture = Fixture();
  // At 8 bits the directory entry's size must match the DIB layout exactly: for 5 by 3 that is 40
  // header + 1024 palette + 3 colour rows of 8 bytes + 3 mask rows of 4 bytes = 1100.
  const QByteArray ico = EncodeIco({IcoImage{fixture, 8}});
  const auto entries = ReadIcoDirectory(ico);
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(entries->first().size, ExpectedDibSize(5, 3, 8));
  const QImage read = ReadBack(ico);
  ASSERT_EQ(read.size(), fixture.size());
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const QRgb want = fixture.pixel(x, y);
      // A pixel below the writer's opacity threshold must come back fully transparent through the
      // mask; every other one must keep its colour, with its alpha dropped to opaque.
      if (qAlpha(want) < iconbuild::kOpaqueAlpha) {
        EXPECT_EQ(qAlpha(read.pixel(x, y)), 0) << x << "," << y;
      } else {
        EXPECT_EQ(read.pixel(x, y), qRgb(qRed(want), qGreen(want), qBlue(want))) << x << "," << y;
      }
    }
  }
}

TEST(IcoWriter, SeveralImagesStandInTheOrderGiven) {
  QImage small(16, 16, QImage::Format_ARGB32);
  small.fill(qRgba(255, 0, 0, 255));
  QImage large(32, 32, QImage::Format_ARGB32);
  large.fill(qRgba(0, 0, 255, 255));
  // Red 16 by 16 first, blue 32 by 32 second: reading index 1 as 32 by 32 and blue shows the
  // entries were not reordered by size.
  const QByteArray ico = EncodeIco({IcoImage{small, 32}, IcoImage{large, 32}});
  EXPECT_EQ(ReadBack(ico, 0).pixel(3, 3), qRgb(255, 0, 0));
  EXPECT_EQ(ReadBack(ico, 1).size(), QSize(32, 32));
  EXPECT_EQ(ReadBack(ico, 1).pixel(30, 30), qRgb(0, 0, 255));
}

TEST(IcoWriter, ManyColoursAreReducedToOnePalette) {
  // 32 x 32 distinct colours, far more than a palette holds.
  QImage image(32, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Column and row each step by 8, so all 1024 pixels are distinct colours.
      image.setPixel(x, y, qRgb(8 * x, 8 * y, 255 - 4 * (x + y)));
    }
  }
  const QImage indexed = iconbuild::ToPaletteImage(image);
  ASSERT_EQ(indexed.format(), QImage::Format_Indexed8);
  EXPECT_LE(indexed.colorCount(), 256);
  QSet<int> used;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int index = indexed.pixelIndex(x, y);
      used.insert(index);
      const QRgb got = indexed.color(index);
      const QRgb want = image.pixel(x, y);
      // Close to the source: only low bits of each channel are lost.
      EXPECT_LE(std::abs(qRed(got) - qRed(want)), 32);
      EXPECT_LE(std::abs(qGreen(got) - qGreen(want)), 32);
      EXPECT_LE(std::abs(qBlue(got) - qBlue(want)), 32);
    }
  }
  EXPECT_FALSE(used.contains(0)) << "index 0 is kept for transparent pixels";
  EXPECT_GT(used.size(), 64) << "reduced no further than needed";
}

// Each call breaks one limit on its own: no images, a width of 257 (above the format's 256), a
// null image, and 24 bits per pixel.
TEST(IcoWriter, RejectsWhatTheFormatCannotHold) {
  QImage ok(16, 16, QImage::Format_ARGB32);
  ok.fill(Qt::white);
  QImage tooLarge(257, 16, QImage::Format_ARGB32);
  tooLarge.fill(Qt::white);
  EXPECT_THROW(EncodeIco({}), std::invalid_argument);
  EXPECT_THROW(EncodeIco({IcoImage{tooLarge, 32}}), std::invalid_argument);
  EXPECT_THROW(EncodeIco({IcoImage{QImage(), 32}}), std::invalid_argument);
  EXPECT_THROW(EncodeIco({IcoImage{ok, 24}}), std::invalid_argument);
}

}  // namespace
