// The toolbar takes its pictures from the image list that its stored ImageList setting names
// among the form's controls, and the form is not built when no such control exists.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QToolBar>
#include <string>

#include "ControlBuilders.h"
#include "layout/Layout.h"
#include "platform/Error.h"
#include "platform/MdiForm.h"

namespace {

using ::testing::HasSubstr;

QImage Drawn(const QIcon& icon) {
  return icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Two image lists on one window: the pictures come from the one the toolbar names.
TEST(ToolbarImageList, PicturesComeFromTheListOfTheStoredName) {
  platform::ImageListSettings empty = layout::ImageList2();
  empty.name = "ImageList1";
  empty.images = {};
  QMainWindow window;
  const auto& unnamed = (new platform::qt::ImageListControl(empty, window))->List();
  const auto& named = (new platform::qt::ImageListControl(layout::ImageList2(), window))->List();

  for (const char* listName : {"ImageList2", "ImageList1"}) {
    SCOPED_TRACE(listName);
    platform::ToolbarSettings settings = layout::TbMenu();
    settings.imageList = listName;
    QToolBar* toolbar = platform::qt::BuildToolbar(window, settings, 15.0, [](std::int16_t) {});
    const auto& expected = std::string(listName) == "ImageList2" ? named : unnamed;
    int position = 0;
    for (QAction* action : toolbar->actions()) {
      const platform::ToolbarButton& button = settings.buttons[static_cast<std::size_t>(position)];
      ++position;
      if (action->isSeparator() || button.image == 0) {
        continue;
      }
      SCOPED_TRACE(position);
      EXPECT_EQ(action->icon().isNull(), expected.Picture(button.image).isNull());
      if (!action->icon().isNull()) {
        EXPECT_EQ(Drawn(action->icon()), Drawn(expected.Picture(button.image)));
      }
    }
    delete toolbar;
  }
}

// A name that no control has, or that belongs to a control of another kind, fails the build of
// the form with an error that says which list was missing.
TEST(ToolbarImageList, TheFormIsNotBuiltWithoutTheNamedList) {
  for (const char* listName : {"ImageList3", "sbKaldra", "tbMenu", ""}) {
    SCOPED_TRACE(listName);
    platform::MdiFormLayout stored = layout::MdiKaldra();
    stored.toolbar.imageList = listName;
    try {
      platform::MdiForm form(stored);
      ADD_FAILURE() << "the form was built";
    } catch (const platform::RuntimeError& error) {
      EXPECT_THAT(error.Description(), HasSubstr("image list \"" + std::string(listName) + "\""));
    }
  }
}

TEST(ToolbarImageList, AListRenamedWithItsToolbarSettingStillServes) {
  platform::MdiFormLayout stored = layout::MdiKaldra();
  stored.imageList.name = "Pictures";
  stored.toolbar.imageList = "Pictures";
  platform::MdiForm form(stored);
  auto* window = static_cast<QMainWindow*>(form.NativeWidget());
  auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("tbMenu"));
  ASSERT_NE(toolbar, nullptr);
  EXPECT_FALSE(toolbar->actions().at(0)->icon().isNull());
}

}  // namespace
