/*
 * Builds the stored tbMenu toolbar on a window of its own, with ImageList2 created first on the
 * same window, and checks it against layout::TbMenu() position by position: keys, separators and
 * groups, button size at two pixel densities, texts, pictures, enabled state and the position a
 * click reports. Positions are 1-based throughout, so position p is toolbar action p - 1 and
 * stored button p - 1. A last test ties each toolbar key to the menu tree through help context
 * numbers.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <set>
#include <vector>

#include "ControlBuilders.h"
#include "layout/Layout.h"

namespace {

using platform::ButtonStyle;
using platform::ToolbarButton;
using platform::qt::ImageList;

// Both sides of a picture comparison go through one pixel format, so QImage's == compares pixels
// and not how each pixmap happened to be stored.
QImage Argb(const QPixmap& pixmap) {
  return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The real toolbar on a window of its own, recording the positions its clicks report.
class TbMenu : public ::testing::Test {
 protected:
  // 15 twips per pixel is the 96 dots per inch screen, 1440 / 96.
  void SetUp() override { Build(15.0); }

  // When a test calls it again, it replaces window_ and rebinds images_ and toolbar_ to the new
  // build; clicks_ is not cleared here and keeps what earlier builds recorded.
  void Build(double twipsPerPixel) {
    window_ = std::make_unique<QMainWindow>();
    // images_ points at the list inside the control, which the picture test uses to look pictures
    // up by key and index.
    images_ = &(new platform::qt::ImageListControl(layout::ImageList2(), *window_))->List();
    toolbar_ = platform::qt::BuildToolbar(*window_, layout::TbMenu(), twipsPerPixel,
                                          [this](std::int16_t index) { clicks_.push_back(index); });
    window_->resize(800, 200);
    window_->show();
    // A failure here returns from Build only: from SetUp it stops the test, but from a test body's
    // loop the next case still runs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  QAction* ActionAt(int position) const { return toolbar_->actions().at(position - 1); }
  QWidget* WidgetAt(int position) const { return toolbar_->widgetForAction(ActionAt(position)); }

  const ImageList* images_ = nullptr;
  std::unique_ptr<QMainWindow> window_;
  QToolBar* toolbar_ = nullptr;
  std::vector<std::int16_t> clicks_;
};

TEST_F(TbMenu, DockedAtTheTopAndFixed) {
  EXPECT_EQ(toolbar_->objectName(), "tbMenu");
  EXPECT_EQ(window_->toolBarArea(toolbar_), Qt::TopToolBarArea);
  EXPECT_FALSE(toolbar_->isMovable());
  EXPECT_FALSE(toolbar_->isFloatable());
  EXPECT_EQ(toolbar_->height(), 24);
  EXPECT_EQ(toolbar_->iconSize(), QSize(16, 16));
  // The window's context menu offers nothing that would hide the toolbar.
  std::unique_ptr<QMenu> menu(window_->createPopupMenu());
  // Either no menu at all or an empty one passes; unique_ptr deletes whatever menu was made.
  EXPECT_TRUE(menu == nullptr || menu->isEmpty());
}

TEST_F(TbMenu, PositionsKeysAndGroups) {
  const auto& stored = layout::TbMenu().buttons;
  ASSERT_EQ(stored.size(), 29u);
  ASSERT_EQ(toolbar_->actions().size(), 29);
  std::vector<int> separators;
  int groups = 0;
  bool inGroup = false;
  for (int position = 1; position <= 29; ++position) {
    SCOPED_TRACE(position);
    const ToolbarButton& button = stored[static_cast<std::size_t>(position - 1)];
    QAction* action = ActionAt(position);
    QWidget* widget = WidgetAt(position);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(action->property("Index").toInt(), position);
    EXPECT_EQ(widget->property("Index").toInt(), position);
    EXPECT_EQ(widget->objectName(), platform::qt::ToQString(button.key));
    EXPECT_EQ(action->isSeparator(), button.style == ButtonStyle::Separator);
    // A group is a run of buttons between separators, counted at its first button. With separators
    // at 2, 5, 10, 12, 18, 21 and 28 the runs are 1, 3-4, 6-9, 11, 13-17, 19-20, 22-27 and 29,
    // eight in all.
    if (action->isSeparator()) {
      separators.push_back(position);
      inGroup = false;
    } else if (!inGroup) {
      ++groups;
      inGroup = true;
    }
  }
  EXPECT_EQ(separators, (std::vector<int>{2, 5, 10, 12, 18, 21, 28}));
  EXPECT_EQ(groups, 8);
  // Keys are unique; the only keyed separator is the one at 28.
  std::set<QString> keys;
  for (QAction* action : toolbar_->actions()) {
    // Unkeyed entries have an empty object name and are skipped. 29 entries less 7 separators
    // leave 22 buttons, so 23 keys with the one keyed separator mean every button has a key.
    if (!action->objectName().isEmpty()) {
      EXPECT_TRUE(keys.insert(action->objectName()).second) << action->objectName().toStdString();
    }
  }
  EXPECT_EQ(keys.size(), 23u);
  EXPECT_EQ(WidgetAt(28)->objectName(), "a3001");
  // The key doubles as the widget's object name, so a search by key finds the very widget at
  // position 27.
  EXPECT_EQ(toolbar_->findChild<QToolButton*>("a3000"), WidgetAt(27));
}

TEST_F(TbMenu, ButtonSizeAndTexts) {
  const auto& stored = layout::TbMenu().buttons;
  for (int position = 1; position <= 29; ++position) {
    const ToolbarButton& button = stored[static_cast<std::size_t>(position - 1)];
    if (button.style == ButtonStyle::Separator) {
      continue;
    }
    SCOPED_TRACE(position);
    auto* widget = qobject_cast<QToolButton*>(WidgetAt(position));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->size(), QSize(23, 22));
    // Wholly inside the toolbar's 24 pixels: no picture is cut off.
    EXPECT_TRUE(toolbar_->rect().contains(widget->geometry())) << widget->y();
    EXPECT_EQ(widget->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(widget->toolTip(), platform::qt::ToQString(button.toolTipText));
    EXPECT_FALSE(widget->toolTip().isEmpty());
    EXPECT_EQ(widget->accessibleDescription(), platform::qt::ToQString(button.description));
    EXPECT_TRUE(widget->text().isEmpty());
  }
  // The button with two texts shows the second as its tool tip.
  EXPECT_EQ(WidgetAt(25)->toolTip(), "Version wise Features");
  EXPECT_EQ(WidgetAt(25)->accessibleDescription(), "Versionwise Features");
  EXPECT_EQ(WidgetAt(27)->toolTip(), "Exit");
}

TEST_F(TbMenu, ButtonSizeFollowsThePixelDensity) {
  struct Case {
    double twipsPerPixel;
    QSize button;
    int height;
  };
  // 609 by 582 HIMETRIC are 345 by 330 twips.
  for (const Case& c : {Case{15.0, {23, 22}, 24}, Case{12.0, {29, 28}, 30}}) {
    // At 15 twips per pixel 345 / 15 and 330 / 15 give 23 by 22; at 12, 28.75 and 27.5 round to 29
    // by 28. In both cases the toolbar is two pixels taller than its buttons.
    SCOPED_TRACE(c.twipsPerPixel);
    Build(c.twipsPerPixel);
    EXPECT_EQ(WidgetAt(1)->size(), c.button);
    EXPECT_TRUE(toolbar_->rect().contains(WidgetAt(1)->geometry()));
    EXPECT_EQ(toolbar_->height(), c.height);
  }
}

// Every position is clicked in turn; each enabled picture button reports its own position,
// separators and the disabled "Information" button report nothing.
TEST_F(TbMenu, AClickReportsTheButtonsPosition) {
  for (int position = 1; position <= 29; ++position) {
    SCOPED_TRACE(position);
    // Cleared for each position so that each click is judged alone; a separator or the disabled
    // button must add nothing.
    clicks_.clear();
    QWidget* widget = WidgetAt(position);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    const ToolbarButton& button = layout::TbMenu().buttons[static_cast<std::size_t>(position - 1)];
    if (button.style == ButtonStyle::Separator || !button.enabled) {
      EXPECT_TRUE(clicks_.empty());
    } else {
      EXPECT_EQ(clicks_, (std::vector<std::int16_t>{static_cast<std::int16_t>(position)}));
    }
  }
}

TEST_F(TbMenu, InformationButtonShownDisabledAtTheEnd) {
  QWidget* information = WidgetAt(29);
  EXPECT_EQ(information->objectName(), "a3002");
  EXPECT_TRUE(information->isVisible());
  EXPECT_FALSE(information->isEnabled());
  EXPECT_FALSE(qobject_cast<QToolButton*>(information)->icon().isNull());
  for (int position = 1; position <= 28; ++position) {
    // With positions 1 to 28 all enabled and visible, 29 is the only disabled entry.
    EXPECT_TRUE(ActionAt(position)->isEnabled() && ActionAt(position)->isVisible()) << position;
  }
}

// Each picture button draws the picture its stored key names, at 16 by 16; the 22 are all
// different, and separators draw none.
TEST_F(TbMenu, PicturesFromTheImageList) {
  struct Expected {
    int position;
    std::string_view imageKey;  // empty: picture 1, which has no key
  };
  const Expected expected[] = {{1, "oo"},   {3, "p"},     {4, "pi"},   {6, "bc"},  {7, "CS"},
                               {8, "SI"},   {9, "DN"},    {11, "bb"},  {13, "tb"}, {14, "ab"},
                               {15, "pdc"}, {16, "cc"},   {17, "fc"},  {19, "sv"}, {20, "sa"},
                               {22, "bkp"}, {23, "rstr"}, {24, "cal"}, {25, "vv"}, {26, "lf"},
                               {27, "ex"},  {29, ""}};
  std::vector<QImage> seen;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.position);
    // Picture 1 is used directly; any other is looked up by key, and the test takes 0 to mean no
    // such key.
    const int imageIndex = e.imageKey.empty() ? 1 : images_->IndexOfKey(e.imageKey);
    ASSERT_NE(imageIndex, 0);
    EXPECT_EQ(layout::TbMenu().buttons[static_cast<std::size_t>(e.position - 1)].image, imageIndex);
    auto* widget = qobject_cast<QToolButton*>(WidgetAt(e.position));
    ASSERT_NE(widget, nullptr);
    ASSERT_FALSE(widget->icon().isNull());
    // A device pixel ratio of 1.0 asks for exactly 16 by 16 pixels whatever the screen's scale.
    const QImage drawn = Argb(widget->icon().pixmap(QSize(16, 16), 1.0));
    EXPECT_EQ(drawn.size(), QSize(16, 16));
    EXPECT_EQ(drawn, Argb(images_->Picture(imageIndex).pixmap(QSize(16, 16), 1.0)));
    // Each picture is compared with every earlier one, so the 22 must be pairwise different.
    for (const QImage& other : seen) {
      EXPECT_NE(drawn, other);
    }
    seen.push_back(drawn);
  }
  EXPECT_EQ(seen.size(), 22u);
  for (QAction* action : toolbar_->actions()) {
    if (action->isSeparator()) {
      EXPECT_TRUE(action->icon().isNull());
    }
  }
}

// Seventeen keys are "a" and the help context number of the menu item they mirror; each such
// number belongs to exactly one menu item.
TEST(TbMenuKeys, MirrorMenuItemsByHelpContext) {
  const auto menu = layout::MenuTree();
  // The flat tree must hold all 202 items; with one missing, a key whose count should be 1 would
  // count 0.
  ASSERT_EQ(menu.size(), 202U) << "every help context number must be there to be matched";
  // Six keys of the toolbar's own that no menu item carries as its help context number.
  const std::set<std::string_view> ownKeys{"a1000", "a2000", "a3000", "a3001", "a3002", "a4000"};
  int mirrored = 0;
  for (const ToolbarButton& button : layout::TbMenu().buttons) {
    if (button.key.empty()) {
      continue;
    }
    // The number is everything after the first character: "a3000" gives 3000.
    const int number = std::stoi(std::string(button.key.substr(1)));
    int items = 0;
    for (const platform::MenuItem& item : menu) {
      items += item.helpContextId == number ? 1 : 0;
    }
    SCOPED_TRACE(std::string(button.key));
    if (ownKeys.count(button.key) != 0) {
      EXPECT_EQ(items, 0);
    } else {
      EXPECT_EQ(items, 1);
      ++mirrored;
    }
  }
  // With the 23 keys that PositionsKeysAndGroups counts, 17 mirrored ones leave exactly the six
  // own keys.
  EXPECT_EQ(mirrored, 17);
}

}  // namespace
