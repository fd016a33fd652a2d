// A window too narrow for the toolbar's buttons: its overflow button opens the rest of them
// in further rows over the workspace, and every one can then be clicked.

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <vector>

#include "ControlBuilders.h"
#include "layout/Layout.h"

namespace {

class NarrowWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QMainWindow>();
    window_->setAnimated(false);
    window_->setCentralWidget(new QMdiArea);
    new platform::qt::ImageListControl(layout::ImageList2(), *window_);
    toolbar_ = platform::qt::BuildToolbar(*window_, layout::TbMenu(), 15.0,
                                          [this](std::int16_t index) { clicks_.push_back(index); });
  }

  void Show(int width) {
    window_->resize(width, 300);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    // The toolbar lays its buttons out once the window's size has reached it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return toolbar_->width() == window_->width(); }));
  }

  QToolButton* Overflow() const {
    return toolbar_->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
  }
  QWidget* WidgetAt(int position) const {
    return toolbar_->widgetForAction(toolbar_->actions().at(position - 1));
  }
  // Shown, and wholly inside the toolbar as it now stands.
  bool Reachable(int position) const {
    const QWidget* widget = WidgetAt(position);
    return widget->isVisible() && toolbar_->rect().contains(widget->geometry());
  }

  std::unique_ptr<QMainWindow> window_;
  QToolBar* toolbar_ = nullptr;
  std::vector<std::int16_t> clicks_;
};

TEST_F(NarrowWindow, WideEnoughTheToolbarIsOneRowOf24Pixels) {
  Show(900);
  EXPECT_EQ(toolbar_->height(), 24);
  EXPECT_TRUE(Overflow() == nullptr || !Overflow()->isVisible());
  for (int position = 1; position <= 29; ++position) {
    EXPECT_TRUE(Reachable(position)) << position;
  }
}

TEST_F(NarrowWindow, TheOverflowButtonOpensTheRestAndExitCanBeClicked) {
  Show(400);
  EXPECT_EQ(toolbar_->height(), 24);
  ASSERT_NE(Overflow(), nullptr);
  ASSERT_TRUE(Overflow()->isVisible());
  EXPECT_FALSE(Reachable(27));

  QTest::mouseClick(Overflow(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([this] { return toolbar_->height() > 24; }));
  for (int position = 1; position <= 29; ++position) {
    EXPECT_TRUE(Reachable(position)) << position;
  }
  QWidget* exit = WidgetAt(27);
  QTest::mouseClick(exit, Qt::LeftButton, {}, exit->rect().center());
  EXPECT_EQ(clicks_, std::vector<std::int16_t>{27});

  // Closed again, it is one row once more.
  QTest::mouseClick(Overflow(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([this] { return toolbar_->height() == 24; }));
}

}  // namespace
