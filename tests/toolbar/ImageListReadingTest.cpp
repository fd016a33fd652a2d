// When the image list reads its pictures: each when it is first asked for, once, as an icon
// file; the pictures the toolbar does not show are never read, and no image plugin but the
// icon reader is loaded for the toolbar's pictures.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QTemporaryDir>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ControlBuilders.h"
#include "IcoFixture.h"
#include "LoadedImagePlugins.h"
#include "layout/Layout.h"

namespace {

using testing_support::LoadedImagePlugins;

using platform::ListImage;
using platform::qt::ImageList;

QImage Filled(QColor colour) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

QRgb CentreOf(const QIcon& picture) {
  return picture.pixmap(QSize(16, 16), 1.0).toImage().pixel(8, 8);
}

class ImageListReading : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString PathOf(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  QTemporaryDir dir_;
};

TEST_F(ImageListReading, EachPictureIsReadWhenFirstAskedForAndKept) {
  const std::string file = PathOf("late.ico").toStdString();
  const ListImage entries[] = {{.pictureResource = file}};
  const ImageList list({.name = "test", .images = entries});

  // Written after the list was made: the list has not read it yet.
  ASSERT_TRUE(toolbar_test::WriteIcoFile(QString::fromStdString(file), {Filled(Qt::red)}));
  EXPECT_EQ(CentreOf(list.Picture(1)), qRgb(255, 0, 0));

  // Read once: a changed file leaves the picture as it was first read.
  ASSERT_TRUE(toolbar_test::WriteIcoFile(QString::fromStdString(file), {Filled(Qt::blue)}));
  EXPECT_EQ(CentreOf(list.Picture(1)), qRgb(255, 0, 0));
}

// The file is read as an icon file, whatever its content: a PNG under an icon's name is no
// picture.
TEST_F(ImageListReading, AFileOfAnotherFormatIsNoPicture) {
  const QString file = PathOf("png-inside.ico");
  ASSERT_TRUE(Filled(Qt::red).save(file, "PNG"));
  const std::string name = file.toStdString();
  const ListImage entries[] = {{.pictureResource = name}};
  EXPECT_TRUE(ImageList({.name = "test", .images = entries}).Picture(1).isNull());
}

// The list's own table with every picture moved to a file not yet written; the toolbar is
// built over it, and only then are the files written. A picture the toolbar read while it was
// built would have stayed empty.
TEST_F(ImageListReading, PicturesTheToolbarDoesNotShowAreNotReadWhileItIsBuilt) {
  const platform::ImageListSettings& stored = layout::ImageList2();
  std::vector<std::string> files;
  std::vector<ListImage> entries;
  for (std::size_t i = 0; i < stored.images.size(); ++i) {
    files.push_back(PathOf(("picture-" + std::to_string(i + 1) + ".ico").c_str()).toStdString());
  }
  for (std::size_t i = 0; i < stored.images.size(); ++i) {
    entries.push_back({.key = stored.images[i].key, .pictureResource = files[i]});
  }
  platform::ImageListSettings settings = stored;
  settings.images = entries;
  std::set<int> shown;
  for (const platform::ToolbarButton& button : layout::TbMenu().buttons) {
    if (button.image != 0) {
      shown.insert(button.image);
    }
  }
  QMainWindow window;
  const ImageList& list = (new platform::qt::ImageListControl(settings, window))->List();
  platform::qt::BuildToolbar(window, layout::TbMenu(), 15.0, [](std::int16_t) {});

  for (const std::string& file : files) {
    ASSERT_TRUE(toolbar_test::WriteIcoFile(QString::fromStdString(file), {Filled(Qt::green)}));
  }
  int readLate = 0;
  for (int index = 1; index <= list.Count(); ++index) {
    SCOPED_TRACE(index);
    const bool readWhileBuilt = list.Picture(index).isNull();
    EXPECT_EQ(readWhileBuilt, shown.contains(index));
    readLate += readWhileBuilt ? 0 : 1;
  }
  EXPECT_EQ(readLate, 21);
}

// The list alone: Qt's toolbar itself reads its extension button's picture by content, which
// loads every image plugin. Meaningful in a process of its own, as ctest runs each test.
TEST(ImageList2Reading, TheToolbarsPicturesLoadNoImagePluginButTheIconReader) {
  const std::set<std::string> before = LoadedImagePlugins();
  if (before.contains("libqsvg.so")) {
    GTEST_SKIP() << "needs a process of its own, as ctest runs it";
  }
  const ImageList list(layout::ImageList2());
  for (const platform::ToolbarButton& button : layout::TbMenu().buttons) {
    if (button.image != 0) {
      ASSERT_FALSE(list.Picture(button.image).isNull()) << button.image;
    }
  }
  for (const std::string& plugin : LoadedImagePlugins()) {
    if (!before.contains(plugin)) {
      EXPECT_EQ(plugin, "libqico.so");
    }
  }
}

}  // namespace
