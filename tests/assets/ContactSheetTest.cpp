// The contact sheet tool as a reviewer runs it: one PNG that carries the coloured pictures and
// the window icon.

#include <gtest/gtest.h>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// Runs the tool in `workingDirectory` and waits for it to end.
void RunTool(QProcess& tool, const QStringList& arguments, const QString& workingDirectory = {}) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("ASAN_OPTIONS", "detect_leaks=0");
  tool.setProcessEnvironment(environment);
  tool.setWorkingDirectory(workingDirectory);
  tool.start(OZK_CONTACT_SHEET, arguments);
  ASSERT_TRUE(tool.waitForFinished(30000));
  ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
}

// Whether `part` stands somewhere in `whole`, pixel for pixel.
bool Contains(const QImage& whole, const QImage& part) {
  for (int top = 0; top + part.height() <= whole.height(); ++top) {
    for (int left = 0; left + part.width() <= whole.width(); ++left) {
      bool same = true;
      for (int y = 0; y < part.height() && same; ++y) {
        for (int x = 0; x < part.width() && same; ++x) {
          same = whole.pixel(left + x, top + y) == part.pixel(x, y);
        }
      }
      if (same) {
        return true;
      }
    }
  }
  return false;
}

TEST(ContactSheet, WritesOnePngShowingThePicturesAndTheWindowIcon) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString out = dir.filePath("sheet.png");
  QProcess tool;
  RunTool(tool, {out});
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

  const QImage sheet = QImage(out).convertToFormat(QImage::Format_RGB32);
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

  // The window icon at 32 pixels on the button face, as the sheet draws it.
  QImage icon(32, 32, QImage::Format_RGB32);
  icon.fill(QColor(0xEF, 0xEF, 0xEF));
  QPainter painter(&icon);
  painter.drawPixmap(0, 0, QIcon(":/ozkaldra/icons/kaldra.ico").pixmap(QSize(32, 32)));
  painter.end();
  EXPECT_TRUE(Contains(sheet, icon));
}

TEST(ContactSheet, HelpPrintsTheUsageAndWritesNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    QProcess tool;
    RunTool(tool, {QString(help)}, dir.path());
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_TRUE(tool.readAllStandardOutput().startsWith("usage: contact-sheet"));
  }
  EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// An option it does not know is refused like a wrong count of arguments, not taken for the
// name of the file to write.
TEST(ContactSheet, RefusesAMissingOrExtraArgumentOrAnUnknownOption) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const QStringList& arguments :
       {QStringList{}, QStringList{"a.png", "b.png"}, QStringList{"-x"}, QStringList{"--output"}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    QProcess tool;
    RunTool(tool, arguments, dir.path());
    EXPECT_EQ(tool.exitCode(), 2);
    EXPECT_TRUE(tool.readAllStandardError().contains("usage: contact-sheet"));
  }
  EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

}  // namespace
