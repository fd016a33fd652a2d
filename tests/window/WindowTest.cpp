/*
 * Checks the main window built from layout::MdiKaldra(): its title and name, that Load runs once
 * before the first showing, the maximized start and the restored client area, where the toolbar,
 * workspace and status bar stand, two controls kept on the toolbar, the toolbar's context menu,
 * and that the exit command ends without closing. Some tests use the bare platform::MdiForm;
 * others use app::MdiKaldra over the fixture's three test services.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>
#include <vector>

#include "FixedPasswordSetting.h"
#include "MdiKaldra.h"
#include "MemoryProvider.h"
#include "RecordingRuntime.h"
#include "layout/Layout.h"
#include "platform/Error.h"
#include "platform/MdiForm.h"

namespace {

QMainWindow& WindowOf(platform::MdiForm& form) {
  return *static_cast<QMainWindow*>(form.NativeWidget());
}

// The services outlive every window: each test declares its window in its body, after the
// fixture's members exist, and that window is destroyed before them.
class WindowTest : public ::testing::Test {
 protected:
  testing_support::RecordingRuntime runtime;
  testing_support::MemoryProvider data{{}};
  testing_support::FixedPasswordSetting password;
};

TEST_F(WindowTest, TitleIsStoredCaptionToTheCharacter) {
  app::MdiKaldra window({runtime, data, password});
  EXPECT_EQ(WindowOf(window.Form()).windowTitle().toStdString(), "ozKALDRA  - Orvi Version");
  EXPECT_EQ(WindowOf(window.Form()).objectName(), "mdiKaldra");
}

TEST_F(WindowTest, LoadIsRaisedOnceBeforeTheFirstShowing) {
  platform::MdiForm form(layout::MdiKaldra());
  QMainWindow& window = WindowOf(form);
  std::vector<bool> visibleAtLoad;
  form.OnLoad([&] { visibleAtLoad.push_back(window.isVisible()); });

  EXPECT_FALSE(window.isVisible());
  form.Show();
  // The second Show adds no Load call.
  form.Show();
  ASSERT_EQ(visibleAtLoad.size(), 1u);
  EXPECT_FALSE(visibleAtLoad.front());
  EXPECT_TRUE(window.isVisible());
}

TEST_F(WindowTest, OpensMaximizedAndRestoresToTheStoredClientArea) {
  platform::MdiForm form(layout::MdiKaldra());
  QMainWindow& window = WindowOf(form);
  ASSERT_DOUBLE_EQ(window.screen()->logicalDotsPerInchX(), 96.0) << "twips assume 15 per pixel";
  form.Show();
  EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMaximized));

  // Leaving the maximized state makes geometry() report the restored size; processEvents lets the
  // change take effect first.
  window.showNormal();
  QApplication::processEvents();
  // The client area lies below the menu bar: 10005 x 6135 twips at 1425, 2340.
  const QRect normal = window.geometry();
  const int menuHeight = window.menuBar()->height();
  // 1425 / 15 = 95, 2340 / 15 = 156, 10005 / 15 = 667 and 6135 / 15 = 409; the menu bar's height
  // is added to the top and taken from the height.
  EXPECT_EQ(normal.x(), 95);
  EXPECT_EQ(normal.y() + menuHeight, 156);
  EXPECT_EQ(normal.width(), 667);
  EXPECT_EQ(normal.height() - menuHeight, 409);
}

TEST_F(WindowTest, WorkspaceToolbarAndStatusBarStandInTheirPlaces) {
  platform::MdiForm form(layout::MdiKaldra());
  QMainWindow& window = WindowOf(form);
  form.Show();
  QApplication::processEvents();

  auto* toolbar = window.findChild<QToolBar*>("tbMenu");
  auto* statusBar = window.findChild<QStatusBar*>("sbKaldra");
  auto* workspace = qobject_cast<QMdiArea*>(window.centralWidget());
  ASSERT_NE(toolbar, nullptr);
  ASSERT_NE(statusBar, nullptr);
  ASSERT_NE(workspace, nullptr);
  EXPECT_EQ(toolbar->height(), 24);
  // The toolbar starts on the row just below the menu bar, since bottom() is the last row the menu
  // bar covers.
  EXPECT_EQ(toolbar->y(), window.menuBar()->geometry().bottom() + 1);
  EXPECT_EQ(statusBar->geometry().bottom(), window.rect().bottom());
  EXPECT_LE(toolbar->geometry().bottom(), workspace->geometry().top());
  EXPECT_LE(workspace->geometry().bottom(), statusBar->geometry().top());
  EXPECT_TRUE(workspace->subWindowList().isEmpty());
  EXPECT_NE(window.findChild<QObject*>("ImageList2"), nullptr);
}

TEST_F(WindowTest, PictureBoxIsHiddenBelowTheToolbarAndTheLabelIsAStrip) {
  platform::MdiForm form(layout::MdiKaldra());
  QMainWindow& window = WindowOf(form);
  form.Show();
  QApplication::processEvents();

  auto* toolbar = window.findChild<QToolBar*>("tbMenu");
  auto* pictureBox = toolbar->findChild<QWidget*>("pictemp");
  auto* label = toolbar->findChild<QLabel*>("lbltemp");
  ASSERT_NE(pictureBox, nullptr);
  ASSERT_NE(label, nullptr);
  // At y 91 the box lies far below the toolbar's 24 rows and starts left of its edge, so no part
  // of it can be seen.
  EXPECT_EQ(pictureBox->geometry(), QRect(-5, 91, 14, 16));
  EXPECT_TRUE(pictureBox->visibleRegion().isEmpty());

  EXPECT_EQ(label->text(), "Label1");
  EXPECT_EQ(label->geometry(), QRect(40, 3, 4, 18));
  // The label shows in full: its whole 4 by 18 area is visible.
  EXPECT_EQ(label->visibleRegion().boundingRect().size(), QSize(4, 18));
}

TEST_F(WindowTest, RightClickOnTheToolbarOffersNoMenuToHideIt) {
  platform::MdiForm form(layout::MdiKaldra());
  QMainWindow& window = WindowOf(form);
  form.Show();
  QApplication::processEvents();
  auto* toolbar = window.findChild<QToolBar*>("tbMenu");
  ASSERT_NE(toolbar, nullptr);

  const QPoint inside(toolbar->width() - 5, toolbar->height() / 2);
  // A mouse context-menu event 5 pixels in from the toolbar's right end, sent straight to the
  // toolbar rather than through the window system.
  QContextMenuEvent event(QContextMenuEvent::Mouse, inside, toolbar->mapToGlobal(inside));
  QApplication::sendEvent(toolbar, &event);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(toolbar->isVisible());
}

// Counts the close events a widget receives.
class CloseCounter final : public QObject {
 public:
  int closes = 0;

 protected:
  // Only counts; returning the base result lets every event, close events included, go on as
  // usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      ++closes;
    }
    return QObject::eventFilter(watched, event);
  }
};

TEST_F(WindowTest, ExitCommandEndsWithoutClosingTheWindow) {
  CloseCounter counter;
  app::MdiKaldra window({runtime, data, password});
  QMainWindow& native = WindowOf(window.Form());
  native.installEventFilter(&counter);
  window.Show();
  // EndCalled escaping, together with exactly one recorded End call, shows that the command went
  // through End.
  EXPECT_THROW(window.ExitCommand(), testing_support::EndCalled);
  EXPECT_EQ(runtime.CallsOf("End").size(), 1u);
  EXPECT_TRUE(native.isVisible());
  EXPECT_EQ(counter.closes, 0);
  // The filter is taken off while both the window and the counter still exist.
  native.removeEventFilter(&counter);
}

}  // namespace
