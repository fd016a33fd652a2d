/*
 * Tests the stored ImageList2 table and platform::qt::ImageList over it: look-up by key, indexes
 * outside the list, and how pictures are drawn. The picture tests write their own icon files with
 * WriteIcoFile into a temporary directory and build a list over them. Each picture is drawn with
 * QIcon::pixmap at 16 by 16, at one and at two device pixels per pixel, and its pixels are
 * compared exactly. The last test checks every picture of the program's own list against the 16 by
 * 16 image that QImageReader finds in its file.
 */
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTemporaryDir>
#include <array>
#include <cctype>
#include <list>
#include <set>
#include <span>
#include <string>

#include "ControlBuilders.h"
#include "IcoFixture.h"
#include "layout/Layout.h"

namespace {

using platform::ImageListSettings;
using platform::ListImage;
using platform::qt::ImageList;

// Indexes are 1-based, as in IndexOfKey and Picture, so index must lie in 1..Count().
std::string_view TagOf(const ImageList& list, int index) {
  return list.Settings().images[static_cast<std::size_t>(index - 1)].tag;
}

QImage Argb(const QPixmap& pixmap) {
  return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage Filled(int size, QColor colour) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

TEST(ImageList2Table, KeysAndTagsAsStored) {
  const ImageListSettings& settings = layout::ImageList2();
  EXPECT_EQ(settings.name, "ImageList2");
  EXPECT_EQ(settings.imageWidth, 16);
  EXPECT_EQ(settings.imageHeight, 16);
  EXPECT_EQ(settings.maskColor.value, 0x00C0C0C0u);
  EXPECT_TRUE(settings.useMaskColor);
  EXPECT_EQ(settings.backColor.value, 0x80000005u);
  ASSERT_EQ(settings.images.size(), 43u);

  // Keys are folded to small letters, so a key equal to an earlier one but for case fails the
  // insert.
  std::set<std::string> foldedKeys;
  int keyed = 0;
  for (std::size_t i = 0; i < settings.images.size(); ++i) {
    const ListImage& entry = settings.images[i];
    SCOPED_TRACE(i + 1);
    // A tag exactly where there is a key.
    EXPECT_EQ(entry.key.empty(), entry.tag.empty());
    // Resources are numbered in table order with two digits: the first entry is
    // :/ozkaldra/images/01.ico, the 43rd is 43.ico.
    EXPECT_EQ(platform::qt::ToQString(entry.pictureResource),
              QString::asprintf(":/ozkaldra/images/%02d.ico", static_cast<int>(i + 1)));
    if (!entry.key.empty()) {
      ++keyed;
      std::string folded(entry.key);
      for (char& c : folded) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      EXPECT_TRUE(foldedKeys.insert(folded).second) << "key repeats ignoring case: " << entry.key;
      // Only three keys are in capitals; every other key is in small letters.
      const bool capitals = entry.key == "SI" || entry.key == "DN" || entry.key == "CS";
      EXPECT_EQ(capitals ? std::string(entry.key) : folded, std::string(entry.key));
    }
  }
  // 22 of the 43 entries have a key, and so a tag.
  EXPECT_EQ(keyed, 22);

  struct Stored {
    int index;
    std::string_view key;
    std::string_view tag;
  };
  // Spot checks: the three capital keys, two keys that share the tag Open, and one more.
  for (const Stored& stored : std::array<Stored, 6>{{{3, "SI", "Sales Invoice"},
                                                     {12, "DN", "Delivery Note"},
                                                     {19, "CS", "Counter Sales"},
                                                     {15, "sa", "Sock Ageing"},
                                                     {23, "oo", "Open"},
                                                     {29, "op", "Open"}}}) {
    const ListImage& entry = settings.images[static_cast<std::size_t>(stored.index - 1)];
    EXPECT_EQ(entry.key, stored.key) << stored.index;
    EXPECT_EQ(entry.tag, stored.tag) << stored.index;
  }
}

TEST(ImageListLookUp, ByKey) {
  const ImageList list(layout::ImageList2());
  struct Case {
    std::string_view key;
    int index;
    std::string_view tag;
  };
  const Case cases[] = {{"tb", 40, "Trial Balance"},
                        {"p", 41, "Products"},
                        {"oo", 23, "Open"},
                        {"op", 29, "Open"},
                        {"SI", 3, "Sales Invoice"},
                        // Keys are unique ignoring case, and the look-up ignores it too.
                        {"TB", 40, "Trial Balance"},
                        {"si", 3, "Sales Invoice"},
                        // No partial or empty matches.
                        {"", 0, ""},
                        {"o", 0, ""},
                        {"pp", 0, ""},
                        {"tb ", 0, ""},
                        {"Open", 0, ""}};
  // An index of 0 means no match, and then no tag is looked at.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key));
    const int index = list.IndexOfKey(c.key);
    EXPECT_EQ(index, c.index);
    if (index != 0) {
      EXPECT_EQ(TagOf(list, index), c.tag);
    }
  }
}

TEST(ImageListLookUp, IndexOutsideTheListGivesNoPicture) {
  const ImageList list(layout::ImageList2());
  EXPECT_EQ(list.Count(), 43);
  // Below the 1-based range, one past the last of 43, and the largest 16-bit signed value.
  for (int index : {-1, 0, 44, 32767}) {
    EXPECT_TRUE(list.Picture(index).isNull()) << index;
  }
}

class ImageListPictures : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  // One list over the given icon files.
  ImageList ListOf(std::span<const ListImage> entries, bool useMaskColor = true) {
    // The same mask colour as ImageList2. Only useMaskColor varies between the lists made here.
    ImageListSettings settings{.name = "test",
                               .maskColor = platform::Colour{0x00C0C0C0u},
                               .useMaskColor = useMaskColor,
                               .images = entries};
    return ImageList(settings);
  }

  const std::string& Path(const char* name) {
    // Paths are kept in a std::list so that a returned reference stays valid when later calls add
    // more.
    paths_.push_back(dir_.filePath(QString::fromLatin1(name)).toStdString());
    return paths_.back();
  }

  QTemporaryDir dir_;
  std::list<std::string> paths_;
};

TEST_F(ImageListPictures, WithoutA16By16ImageShownAt16By16) {
  // Left half red, right half blue: the small picture must keep that split.
  QImage large = Filled(32, Qt::red);
  for (int y = 0; y < 32; ++y) {
    for (int x = 16; x < 32; ++x) {
      large.setPixel(x, y, qRgb(0, 0, 255));
    }
  }
  const std::string file = Path("large-only.ico");
  ASSERT_TRUE(toolbar_test::WriteIcoFile(QString::fromStdString(file), {large}));
  const ListImage entries[] = {{.pictureResource = file}};
  const ImageList list = ListOf(entries);

  // The file has no 16 by 16 image, so this drawing is scaled from 32 by 32. Columns 3 and 12 sit
  // well inside each half, away from any blend at the split.
  const QImage small = Argb(list.Picture(1).pixmap(QSize(16, 16), 1.0));
  ASSERT_EQ(small.size(), QSize(16, 16));
  EXPECT_EQ(small.pixel(3, 8), qRgb(255, 0, 0));
  EXPECT_EQ(small.pixel(12, 8), qRgb(0, 0, 255));
  // Two device pixels per pixel: drawn from the 32 by 32 image itself.
  const QPixmap sharp = list.Picture(1).pixmap(QSize(16, 16), 2.0);
  EXPECT_EQ(sharp.size(), QSize(32, 32));
  EXPECT_EQ(Argb(sharp), large);
}

TEST_F(ImageListPictures, EachSizeDrawnFromItsOwnImage) {
  QImage fine(32, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      fine.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
  }
  const QImage plain = Filled(16, Qt::green);
  const std::string file = Path("two-sizes.ico");
  ASSERT_TRUE(toolbar_test::WriteIcoFile(QString::fromStdString(file), {fine, plain}));
  const ListImage entries[] = {{.pictureResource = file}};
  const ImageList list = ListOf(entries);

  // The 32 by 32 checkerboard comes first in the file. The plain image being drawn at 16 by 16
  // shows that the image is chosen by its size, not its position. Scaling the black and white
  // checkerboard down could give no pure green.
  EXPECT_EQ(Argb(list.Picture(1).pixmap(QSize(16, 16), 1.0)), plain);
  EXPECT_EQ(Argb(list.Picture(1).pixmap(QSize(16, 16), 2.0)), fine);
}

TEST_F(ImageListPictures, MaskColourIsTransparentOnlyWhenSwitchedOn) {
  QImage image = Filled(16, Qt::red);
  image.setPixel(1, 1, qRgb(0xC0, 0xC0, 0xC0));
  image.setPixel(2, 1, qRgb(0xC0, 0xC0, 0xC1));  // near the mask colour: kept
  image.setPixel(3, 1, qRgb(0xC1, 0xC0, 0xC0));
  const std::string file = Path("mask.ico");
  ASSERT_TRUE(toolbar_test::WriteIcoFile(QString::fromStdString(file), {image}));
  const ListImage entries[] = {{.pictureResource = file}};

  const QImage masked = Argb(ListOf(entries, true).Picture(1).pixmap(QSize(16, 16), 1.0));
  // Only the exact mask colour goes transparent: a difference of one in blue or in red keeps the
  // pixel opaque and unchanged.
  EXPECT_EQ(qAlpha(masked.pixel(1, 1)), 0);
  EXPECT_EQ(masked.pixel(2, 1), qRgb(0xC0, 0xC0, 0xC1));
  EXPECT_EQ(masked.pixel(3, 1), qRgb(0xC1, 0xC0, 0xC0));
  EXPECT_EQ(masked.pixel(5, 5), qRgb(255, 0, 0));

  const QImage unmasked = Argb(ListOf(entries, false).Picture(1).pixmap(QSize(16, 16), 1.0));
  // With useMaskColor off, the same grey stays opaque.
  EXPECT_EQ(unmasked.pixel(1, 1), qRgb(0xC0, 0xC0, 0xC0));
}

// A picture with transparency of its own keeps every pixel of the mask colour: a grey
// drawing gets no holes.
TEST_F(ImageListPictures, OwnTransparencyWinsOverTheMaskColour) {
  QImage image = Filled(16, QColor(0xC0, 0xC0, 0xC0));
  // One transparent pixel gives the file transparency of its own, so the rest of the image, all of
  // it the mask colour, must stay opaque.
  image.setPixel(0, 0, qRgba(0, 0, 0, 0));
  const std::string file = Path("own-mask.ico");
  ASSERT_TRUE(toolbar_test::WriteIcoFile(QString::fromStdString(file), {image}));
  const ListImage entries[] = {{.pictureResource = file}};
  const QImage drawn = Argb(ListOf(entries, true).Picture(1).pixmap(QSize(16, 16), 1.0));
  EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
  EXPECT_EQ(drawn.pixel(8, 8), qRgb(0xC0, 0xC0, 0xC0));
}

TEST_F(ImageListPictures, UnreadablePictureGivesAnEmptyPictureInItsPlace) {
  const std::string good = Path("good.ico");
  ASSERT_TRUE(toolbar_test::WriteIcoFile(QString::fromStdString(good), {Filled(16, Qt::blue)}));
  const std::string junk = Path("junk.ico");
  {
    QFile file(QString::fromStdString(junk));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An icon directory that claims 65535 images and holds none.
    const char bytes[] = "\0\0\1\0\xff\xff not an icon";
    file.write(bytes, sizeof bytes - 1);
  }
  // A missing file, a malformed one and a good one, in that order.
  const ListImage entries[] = {{.pictureResource = Path("missing.ico")},
                               {.pictureResource = junk},
                               {.pictureResource = good}};
  const ImageList list = ListOf(entries);
  // Unreadable entries keep their places: the count stays 3 and the good picture stays at index 3.
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(list.Picture(1).isNull());
  EXPECT_TRUE(list.Picture(2).isNull());
  EXPECT_FALSE(list.Picture(3).isNull());
}

// The program's own pictures: every one is shown at 16 by 16 as its file's 16 x 16 image
// holds it, unscaled and not blank, and a screen with two device pixels per pixel gets a
// 32 by 32 drawing.
TEST(ImageList2Pictures, EveryPictureShownAt16By16) {
  // Uses the program's own table, whose pictures are Qt resources.
  const ImageList list(layout::ImageList2());
  for (int index = 1; index <= list.Count(); ++index) {
    SCOPED_TRACE(index);
    const QIcon picture = list.Picture(index);
    ASSERT_FALSE(picture.isNull());
    const QImage small = Argb(picture.pixmap(QSize(16, 16), 1.0));
    ASSERT_EQ(small.size(), QSize(16, 16));
    // Reads the entry's own file directly, to find the image the list should show unscaled.
    QImageReader reader(platform::qt::ToQString(
        list.Settings().images[static_cast<std::size_t>(index - 1)].pictureResource));
    QImage drawn;
    // Takes the first 16 by 16 image in the file; the loop stops once one is found.
    for (int image = 0; image < reader.imageCount() && drawn.isNull(); ++image) {
      ASSERT_TRUE(reader.jumpToImage(image));
      const QImage read = reader.read();
      if (read.size() == QSize(16, 16)) {
        drawn = read.convertToFormat(QImage::Format_ARGB32);
      }
    }
    ASSERT_FALSE(drawn.isNull()) << "no 16 x 16 image in the file";
    // Exact equality: the list must draw that image unchanged.
    EXPECT_EQ(small, drawn);
    int opaque = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        opaque += qAlpha(small.pixel(x, y)) > 0 ? 1 : 0;
      }
    }
    // At least 16 of the 256 pixels must be visible, so a blank picture fails.
    EXPECT_GE(opaque, 16);
    EXPECT_EQ(picture.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
  }
}

}  // namespace
