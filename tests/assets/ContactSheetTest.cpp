// The contact sheet tool as a reviewer runs it: one PNG that carries the coloured pictures.

#include <gtest/gtest.h>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

namespace {

TEST(ContactSheet, WritesOnePngShowingThePictures) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString out = dir.filePath("sheet.png");
  QProcess tool;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("ASAN_OPTIONS", "detect_leaks=0");
  tool.setProcessEnvironment(environment);
  tool.start(OZK_CONTACT_SHEET, {out});
  ASSERT_TRUE(tool.waitForFinished(30000));
  ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

  const QImage sheet(out);
  ASSERT_FALSE(sheet.isNull());
  // Frames, labels and backgrounds are grey; only the pictures bring strong colour.
  int colourful = 0;
  for (int y = 0; y < sheet.height(); ++y) {
    for (int x = 0; x < sheet.width(); ++x) {
      const QRgb p = sheet.pixel(x, y);
      const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
      const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
      colourful += high - low > 100 ? 1 : 0;
    }
  }
  EXPECT_GT(colourful, 43 * 100);
}

TEST(ContactSheet, RefusesAMissingOrExtraArgument) {
  for (const QStringList& arguments : {QStringList{}, QStringList{"a.png", "b.png"}}) {
    QProcess tool;
    tool.start(OZK_CONTACT_SHEET, arguments);
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 2);
  }
}

}  // namespace
