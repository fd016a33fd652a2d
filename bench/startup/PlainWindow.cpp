// The anchor: the same main window as a Qt developer would write it plainly, with no resource
// database, no credential store and none of the program's layers. 202 QActions in menus, the
// toolbar's 22 icon buttons and 7 separators from the built ICO files, a four-panel status bar
// in Times New Roman, and a background picture read from a plain file and drawn centred.
//   plain-window PICTURE.jpg
// The captions, shortcuts and pictures come from the program's layout tables, which are plain
// data, so that both windows carry exactly the same content.
#include <QAction>
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <vector>

#include "layout/Layout.h"

namespace {

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class Workspace final : public QMdiArea {
 public:
  explicit Workspace(QImage picture) : picture_(std::move(picture)) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    QMdiArea::paintEvent(event);
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.drawImage(
        QPoint((area.width() - picture_.width()) / 2, (area.height() - picture_.height()) / 2),
        picture_);
  }

 private:
  QImage picture_;
};

void AddMenus(QMainWindow& window) {
  const std::span<const platform::MenuItem> items = layout::MenuTree();
  std::vector<QMenu*> open;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const platform::MenuItem& item = items[i];
    open.resize(static_cast<std::size_t>(item.level) - 1);
    const bool hasChildren = i + 1 < items.size() && items[i + 1].level == item.level + 1;
    QAction* action = nullptr;
    if (hasChildren) {
      QMenu* menu = open.empty() ? window.menuBar()->addMenu(Text(item.caption))
                                 : open.back()->addMenu(Text(item.caption));
      open.push_back(menu);
      action = menu->menuAction();
    } else if (item.caption == "-") {
      action = open.back()->addSeparator();
    } else {
      action = open.empty() ? window.menuBar()->addAction(Text(item.caption))
                            : open.back()->addAction(Text(item.caption));
    }
    if (!item.shortcut.empty()) {
      action->setShortcut(QKeySequence::fromString(Text(item.shortcut)));
    }
    action->setEnabled(item.enabled);
    action->setVisible(item.visible);
  }
}

void AddToolbar(QMainWindow& window) {
  QToolBar* toolbar = window.addToolBar(QStringLiteral("tbMenu"));
  toolbar->setMovable(false);
  toolbar->setIconSize(QSize(16, 16));
  const platform::ImageListSettings& images = layout::ImageList2();
  for (const platform::ToolbarButton& button : layout::TbMenu().buttons) {
    if (button.style == platform::ButtonStyle::Separator) {
      toolbar->addSeparator();
      continue;
    }
    const auto& image = images.images[static_cast<std::size_t>(button.image) - 1];
    QAction* action = toolbar->addAction(QIcon(Text(image.pictureResource)), QString());
    action->setToolTip(Text(button.toolTipText));
    action->setEnabled(button.enabled);
    action->setVisible(button.visible);
    if (button.key == "ex") {
      QObject::connect(action, &QAction::triggered, &QApplication::quit);
    }
  }
}

void AddStatusBar(QMainWindow& window) {
  QStatusBar* bar = window.statusBar();
  bar->setFont(QFont(QStringLiteral("Times New Roman"), 8));
  for (const platform::StatusPanel& panel : layout::SbKaldra().panels) {
    auto* label = new QLabel(Text(panel.text));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setFixedWidth(static_cast<int>(panel.width / 15));
    bar->addWidget(label);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.setWindowTitle(Text(layout::MdiKaldraForm().caption));
  window.setWindowIcon(QIcon(Text(layout::MdiKaldraForm().iconResource)));
  window.setCentralWidget(
      new Workspace(QImage(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString())));
  AddMenus(window);
  AddToolbar(window);
  AddStatusBar(window);
  window.showMaximized();
  return QApplication::exec();
}
