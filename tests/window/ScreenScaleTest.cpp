// The screen as the background step sees it, on Qt's real (offscreen) screen of 800 by 600
// pixels under a desktop scale. ctest runs this program once per scale:
//   --scale=S                 the scale through QT_SCALE_FACTOR
//   --scale=S --screen=JSON   the offscreen screen described by JSON, whose logical resolution
//                             makes the scale as an X desktop's Xft.dpi does

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <string_view>

#include "QtPicture.h"
#include "layout/Layout.h"
#include "platform/MdiForm.h"
#include "platform/Numeric.h"

namespace {

double gScale = 1.0;

double Scale() {
  return gScale;
}

TEST(ScreenScale, TheScreenIsItsOwnPixelsWideAtItsOwnTwipsPerPixel) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  ASSERT_DOUBLE_EQ(screen->devicePixelRatio(), Scale()) << "the scale did not take effect";

  const auto runtime = platform::MakeQtRuntime();
  const float twipsPerPixel = runtime->ScreenTwipsPerPixelX();
  EXPECT_FLOAT_EQ(twipsPerPixel, static_cast<float>(1440.0 / (96.0 * Scale())));
  EXPECT_FLOAT_EQ(runtime->ScreenWidth(), 800.0f * twipsPerPixel);
  // What the step computes: exactly 800.0, so BG800 is chosen.
  EXPECT_EQ(platform::DivideSingle(runtime->ScreenWidth(), twipsPerPixel), 800.0f);
}

// A 400 by 300 picture covers 400 by 300 of the screen's pixels in the workspace's centre.
TEST(ScreenScale, ThePictureIsDrawnAtItsOwnSizeInScreenPixels) {
  platform::MdiForm form(layout::MdiKaldra());
  QImage red(400, 300, QImage::Format_RGB32);
  red.fill(Qt::red);
  form.SetPicture(std::make_shared<platform::qt::QtPicture>(red));
  form.Show();
  auto* window = static_cast<QMainWindow*>(form.NativeWidget());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto* workspace = window->findChild<QMdiArea*>(QStringLiteral("MDIClient"));
  ASSERT_NE(workspace, nullptr);

  const QImage drawn = workspace->viewport()->grab().toImage();
  ASSERT_NEAR(drawn.width(), workspace->viewport()->width() * Scale(), 1.0);
  const auto span = [](int length, const auto& isRed) {
    int count = 0;
    for (int i = 0; i < length; ++i) {
      count += isRed(i) ? 1 : 0;
    }
    return count;
  };
  const int across = span(drawn.width(), [&](int x) {
    return drawn.pixelColor(x, drawn.height() / 2) == QColor(Qt::red);
  });
  const int down = span(drawn.height(), [&](int y) {
    return drawn.pixelColor(drawn.width() / 2, y) == QColor(Qt::red);
  });
  EXPECT_EQ(across, 400);
  EXPECT_EQ(down, 300);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QByteArray platform = "offscreen";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with("--scale=")) {
      gScale = std::atof(argv[i] + 8);
    } else if (argument.starts_with("--screen=")) {
      platform += ":configfile=";
      platform += argv[i] + 9;
    }
  }
  qputenv("QT_QPA_PLATFORM", platform);
  if (!platform.contains("configfile")) {
    qputenv("QT_SCALE_FACTOR", QByteArray::number(gScale));
  }
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
