// Prints, for each toolbar position of the main window, a point inside that button, relative
// to the window's top-left corner: "POSITION X Y" a line. The point is one where the button
// itself receives the click, not a control that sits on the toolbar over it. Run on the same
// display as the program so that style and fonts match.
//   toolbar-positions --overflow: for a window too narrow for its toolbar, first
//   "overflow X Y", the toolbar's overflow button, then the positions once it is opened.
// Points are in the display's pixels, also on a scaled screen.

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>
#include <string_view>

#include "layout/Layout.h"
#include "platform/MdiForm.h"

namespace {

// A point on the button's horizontal middle line, nearest its centre, that the button owns.
bool FindClickPoint(QMainWindow& window, QWidget& button, QPoint& found) {
  const QRect area = button.rect();
  const int y = area.center().y();
  for (int offset = 0; offset <= area.width() / 2; ++offset) {
    for (const int x : {area.center().x() - offset, area.center().x() + offset}) {
      const QPoint inWindow = button.mapTo(&window, QPoint(x, y));
      if (area.contains(x, y) && window.childAt(inWindow) == &button) {
        found = inWindow;
        return true;
      }
    }
  }
  return false;
}

// A point in the window's device-independent pixels as the display's pixels.
QPoint OnDisplay(const QMainWindow& window, QPoint point) {
  return (QPointF(point) * window.devicePixelRatio()).toPoint();
}

}  // namespace

int main(int argc, char** argv) {
  const bool overflow = argc > 1 && std::string_view(argv[1]) == "--overflow";
  platform::Application application({.name = "toolbar-positions"});
  platform::MdiForm form(layout::MdiKaldra());
  form.Show();
  auto* window = static_cast<QMainWindow*>(form.NativeWidget());
  if (!QTest::qWaitForWindowExposed(window)) {
    std::fprintf(stderr, "the window was not shown\n");
    return 1;
  }
  QTest::qWait(300);
  auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("tbMenu"));
  if (toolbar == nullptr) {
    std::fprintf(stderr, "no toolbar\n");
    return 1;
  }
  if (overflow) {
    auto* button = toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    QPoint point;
    if (button == nullptr || !button->isVisible() || !FindClickPoint(*window, *button, point)) {
      std::fprintf(stderr, "the toolbar shows no overflow button\n");
      return 1;
    }
    point = OnDisplay(*window, point);
    std::printf("overflow %d %d\n", point.x(), point.y());
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::qWait(500);
  }
  int position = 0;
  for (QAction* action : toolbar->actions()) {
    ++position;
    QWidget* button = toolbar->widgetForAction(action);
    QPoint point;
    if (button == nullptr || !button->isVisible() || !FindClickPoint(*window, *button, point)) {
      std::fprintf(stderr, "position %d cannot be clicked\n", position);
      return 1;
    }
    point = OnDisplay(*window, point);
    std::printf("%d %d %d\n", position, point.x(), point.y());
  }
  return 0;
}
