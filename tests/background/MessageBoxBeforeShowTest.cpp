// The main window and its background step together, on the offscreen platform: the message
// box is up while the window is still hidden, and the window then opens maximized, with the
// picture or without it as the failure allows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>

#include "FixedPasswordSetting.h"
#include "Fixtures.h"
#include "MdiKaldra.h"
#include "MemoryProvider.h"
#include "RecordingRuntime.h"

namespace {

namespace fs = std::filesystem;
using testing_support::MemoryProvider;
using testing_support::RecordingRuntime;

struct SeenBox {
  bool shown = false;
  bool windowWasVisible = true;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// Waits for the modal message box, notes what it shows and whether the main window is up, and
// presses its OK button.
void AnswerTheMessageBox(QWidget* mainWindow, SeenBox& seen) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll, mainWindow, &seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      return;
    }
    poll->stop();
    poll->deleteLater();
    seen = {true,        mainWindow->isVisible(), box->windowTitle(), box->text(),
            box->icon(), box->standardButtons()};
    box->button(QMessageBox::Ok)->click();
  });
  poll->start(10);
}

struct StartCase {
  const char* name;
  bool databaseInPlace;
  bool deletionFails;
  bool picture;
};

void PrintTo(const StartCase& value, std::ostream* out) {
  *out << value.name;
}

class StartWithBackground : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartWithBackground, ShowsTheMessageBeforeTheWindowAndThenOpensMaximized) {
  QTemporaryDir work;
  const fs::path previous = fs::current_path();
  fs::current_path(work.path().toStdString());

  const auto qt = platform::MakeQtRuntime();
  RecordingRuntime runtime(qt.get());
  runtime.showMessageBoxes = true;
  runtime.appPath = "/opt/ozkaldra";
  if (GetParam().deletionFails) {
    runtime.FailOn("Kill", platform::RuntimeError("Permission denied: \"pictemp\"", 70));
  }
  const QImage picture = background_test::Gradient(320, 200);
  MemoryProvider provider(
      {.path = GetParam().databaseInPlace ? "/opt/ozkaldra/resources.rc" : "/elsewhere",
       .password = "pictures",
       .images = {{"BG1024", {.bytes = background_test::Encode(picture, "PNG")}}}});
  testing_support::FixedPasswordSetting password("pictures");

  app::MdiKaldra window({runtime, provider, password});
  auto* mainWindow = static_cast<QWidget*>(window.Form().NativeWidget());
  SeenBox seen;
  AnswerTheMessageBox(mainWindow, seen);
  window.Show();

  ASSERT_TRUE(seen.shown);
  EXPECT_FALSE(seen.windowWasVisible);
  EXPECT_EQ(seen.title, "ozKALDRA");
  EXPECT_EQ(seen.icon, QMessageBox::Information);
  EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_FALSE(seen.text.isEmpty());

  EXPECT_TRUE(mainWindow->isVisible());
  EXPECT_TRUE(mainWindow->isMaximized());
  auto* workspace = mainWindow->findChild<QMdiArea*>("MDIClient");
  ASSERT_NE(workspace, nullptr);
  const QImage shown = workspace->viewport()->grab().toImage();
  const QPoint centre(shown.width() / 2, shown.height() / 2);
  const QColor workspaceColour = workspace->background().color();
  if (GetParam().picture) {
    // Centred and at its own size: the picture's centre lies on the workspace's centre.
    EXPECT_EQ(shown.pixelColor(centre).rgb(), picture.pixelColor(160, 100).rgb());
  } else {
    EXPECT_EQ(shown.pixelColor(centre).rgb(), workspaceColour.rgb());
  }
  EXPECT_EQ(shown.pixelColor(2, 2).rgb(), workspaceColour.rgb());

  fs::current_path(previous);
}

INSTANTIATE_TEST_SUITE_P(Starts, StartWithBackground,
                         ::testing::Values(StartCase{"DatabaseMissing", false, false, false},
                                           StartCase{"PictempCannotBeDeleted", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
