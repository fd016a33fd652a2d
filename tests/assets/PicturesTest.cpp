// The embedded pictures, as the program finds them: every file is a classic icon with a 16 x 16
// and a 32 x 32 image, the 16 x 16 image is its pixel grid exactly, the window icon is one
// 256-colour image, and the pictures are distinct and visible at the size the toolbar draws
// them.

#include <gtest/gtest.h>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QSet>

#include "IcoFile.h"
#include "PixelGrid.h"

namespace {

constexpr int kPictureCount = 43;

QString PicturePath(int index) {
  return QString(":/ozkaldra/images/%1.ico").arg(index, 2, 10, QChar('0'));
}

QByteArray ReadResource(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int OpaqueCount(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      count += qAlpha(image.pixel(x, y)) >= 128 ? 1 : 0;
    }
  }
  return count;
}

// Checks one image of an icon file as stored: an uncompressed DIB whose header agrees with
// the directory entry and whose size covers colour bits and mask.
void ExpectClassicDib(const QByteArray& bytes, const IcoEntry& entry, const QString& what) {
  SCOPED_TRACE(what.toStdString());
  const QByteArray start = bytes.mid(entry.offset, 8);
  EXPECT_FALSE(start.startsWith("\x89PNG")) << "PNG-compressed entry";
  ASSERT_GE(entry.size, 40u);
  EXPECT_EQ(Read32(bytes, entry.offset), 40u) << "BITMAPINFOHEADER size";
  EXPECT_EQ(static_cast<int>(Read32(bytes, entry.offset + 4)), entry.width);
  EXPECT_EQ(static_cast<int>(Read32(bytes, entry.offset + 8)), 2 * entry.height)
      << "height counts colour image and mask";
  EXPECT_EQ(Read16(bytes, entry.offset + 14), entry.bitsPerPixel);
  EXPECT_EQ(Read32(bytes, entry.offset + 16), 0u) << "compression";
  EXPECT_EQ(entry.planes, 1);
  EXPECT_EQ(entry.size, ExpectedDibSize(entry.width, entry.height, entry.bitsPerPixel));
}

TEST(Pictures, EveryFileIsAClassicIconOf16And32Pixels) {
  for (int index = 1; index <= kPictureCount; ++index) {
    const QString path = PicturePath(index);
    SCOPED_TRACE(path.toStdString());
    const QByteArray bytes = ReadResource(path);
    ASSERT_FALSE(bytes.isEmpty()) << "missing resource";
    const auto entries = ReadIcoDirectory(bytes);
    ASSERT_TRUE(entries.has_value()) << "malformed icon directory";

    QList<int> sizes;
    for (const IcoEntry& entry : *entries) {
      EXPECT_EQ(entry.width, entry.height);
      EXPECT_EQ(entry.bitsPerPixel, 32);
      sizes.append(entry.width);
      ExpectClassicDib(bytes, entry, QString("%1 px").arg(entry.width));
    }
    const QList<int> intended{16, 32};
    EXPECT_EQ(sizes, intended);

    QImageReader reader(path);
    EXPECT_EQ(reader.imageCount(), intended.size());
    for (int image = 0; image < intended.size(); ++image) {
      ASSERT_TRUE(reader.jumpToImage(image));
      const QImage read = reader.read();
      ASSERT_FALSE(read.isNull()) << reader.errorString().toStdString();
      EXPECT_EQ(read.size(), QSize(intended[image], intended[image]));
      EXPECT_TRUE(read.hasAlphaChannel());
    }
  }
}

// The 16 x 16 image is the drawing made for that size, pixel for pixel: nothing rendered or
// scaled in between.
TEST(Pictures, Each16By16ImageIsItsPixelGrid) {
  for (int index = 1; index <= kPictureCount; ++index) {
    const QString grid =
        QString("%1/%2-16.txt").arg(OZK_PICTURE_SOURCES).arg(index, 2, 10, QChar('0'));
    SCOPED_TRACE(grid.toStdString());
    QFile file(grid);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QImage drawn = iconbuild::ReadPixelGrid(QString::fromUtf8(file.readAll()), 16);

    QImageReader reader(PicturePath(index));
    ASSERT_TRUE(reader.jumpToImage(0));
    const QImage stored = reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(stored.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const QRgb want = drawn.pixel(x, y);
        const QRgb got = stored.pixel(x, y);
        // Transparent pixels keep no colour; every other pixel is the palette colour, opaque.
        ASSERT_EQ(qAlpha(got), qAlpha(want)) << x << "," << y;
        if (qAlpha(want) != 0) {
          ASSERT_EQ(got, want) << x << "," << y;
        }
      }
    }
  }
}

TEST(Pictures, EachIsVisibleAt16AndAt32) {
  for (int index = 1; index <= kPictureCount; ++index) {
    SCOPED_TRACE(PicturePath(index).toStdString());
    const QIcon icon(PicturePath(index));
    for (const int size : {16, 32}) {
      const QImage image = icon.pixmap(QSize(size, size)).toImage();
      ASSERT_EQ(image.size(), QSize(size, size));
      QSet<QRgb> colours;
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
          if (qAlpha(image.pixel(x, y)) >= 128) {
            colours.insert(image.pixel(x, y));
          }
        }
      }
      // An eighth of the square at least (a slim pen), in more than a flat colour and outline.
      EXPECT_GE(OpaqueCount(image), size * size / 8) << size << " px";
      EXPECT_GE(colours.size(), 4) << size << " px";
    }
  }
}

TEST(Pictures, NoTwoLookAlikeAt16) {
  QList<QImage> images;
  for (int index = 1; index <= kPictureCount; ++index) {
    images.append(QIcon(PicturePath(index))
                      .pixmap(QSize(16, 16))
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32));
  }
  for (int a = 0; a < kPictureCount; ++a) {
    for (int b = a + 1; b < kPictureCount; ++b) {
      // Pixels that differ clearly in colour or coverage; a copied drawing differs in none.
      int differing = 0;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          const QRgb p = images[a].pixel(x, y);
          const QRgb q = images[b].pixel(x, y);
          const int distance = std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                               std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
          differing += distance > 96 ? 1 : 0;
        }
      }
      EXPECT_GE(differing, 16) << "pictures " << a + 1 << " and " << b + 1;
    }
  }
}

TEST(WindowIcon, IsOne32x32PaletteImageWithItsMask) {
  const QString path = ":/ozkaldra/icons/kaldra.ico";
  const QByteArray bytes = ReadResource(path);
  ASSERT_FALSE(bytes.isEmpty()) << "missing resource";
  const auto entries = ReadIcoDirectory(bytes);
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 1);
  const IcoEntry& entry = entries->first();
  EXPECT_EQ(entry.width, 32);
  EXPECT_EQ(entry.height, 32);
  EXPECT_EQ(entry.bitsPerPixel, 8);
  EXPECT_EQ(entry.colourCount, 0) << "0 stands for 256 colours";
  ExpectClassicDib(bytes, entry, "window icon");

  QImageReader reader(path);
  EXPECT_EQ(reader.imageCount(), 1);
  const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(image.size(), QSize(32, 32));

  // The mask as stored: the AND bits after the header, the palette and the colour rows.
  const qsizetype maskAt = entry.offset + 40 + 256 * 4 + 32 * 32;
  int maskedPixels = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const uchar bits = static_cast<uchar>(bytes[maskAt + (31 - y) * 4 + x / 8]);
      const bool masked = (bits & (0x80 >> (x % 8))) != 0;
      maskedPixels += masked ? 1 : 0;
      // Whatever the mask hides is transparent when read, and nothing else is.
      ASSERT_EQ(qAlpha(image.pixel(x, y)) == 0, masked) << x << "," << y;
    }
  }
  // An arch with a hook and two bars leaves most of the square clear, but not all of it.
  EXPECT_GT(maskedPixels, 1024 / 2);
  EXPECT_LT(maskedPixels, 1024 * 4 / 5);

  bool darkBlue = false;
  bool red = false;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb p = image.pixel(x, y);
      darkBlue |= qAlpha(p) == 255 && qBlue(p) > qRed(p) + 60 && qBlue(p) < 180;
      red |= qAlpha(p) == 255 && qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
    }
  }
  EXPECT_TRUE(darkBlue) << "the arch";
  EXPECT_TRUE(red) << "the hook";
}

}  // namespace
