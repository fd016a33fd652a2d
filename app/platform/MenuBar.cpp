#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "ControlBuilders.h"
#include "Error.h"

namespace platform::qt {
namespace {

// Each menu object keeps its item's help context number under the runtime member's name.
constexpr char kHelpContextProperty[] = "HelpContextID";

// Entries of the window list that get a numbered access key, as MDI frames number them.
constexpr int kNumberedWindowEntries = 9;

bool HasChildren(std::span<const MenuItem> items, std::size_t index) {
  return index + 1 < items.size() && items[index + 1].level == items[index].level + 1;
}

// A window title shown as a menu caption: its ampersands are text, not access keys.
QString EscapeAmpersands(QString title) {
  return title.replace(QLatin1Char('&'), "&&");
}

// The MDI frame's window list: below the menu's own entries, one entry per open child window
// of the area, rebuilt each time the menu is about to open. With no child window the menu
// shows its own entries only, not even the dividing line.
class WindowList final : public QObject {
 public:
  WindowList(QMenu& menu, QMdiArea& area) : QObject(&menu), menu_(menu), area_(&area) {
    connect(&menu, &QMenu::aboutToShow, this, &WindowList::Rebuild);
  }

 private:
  void Rebuild() {
    for (QAction* entry : entries_) {
      menu_.removeAction(entry);
      delete entry;
    }
    entries_.clear();
    if (area_ == nullptr) {
      return;
    }
    const QMdiSubWindow* active = area_->activeSubWindow();
    int number = 0;
    for (QMdiSubWindow* child : area_->subWindowList(QMdiArea::CreationOrder)) {
      if (child->isHidden()) {
        continue;
      }
      if (entries_.empty()) {
        entries_.push_back(menu_.addSeparator());
      }
      ++number;
      const QString title = EscapeAmpersands(child->windowTitle());
      QAction* entry = menu_.addAction(number <= kNumberedWindowEntries
                                           ? QStringLiteral("&%1 %2").arg(number).arg(title)
                                           : title);
      entry->setCheckable(true);
      entry->setChecked(child == active);
      QPointer<QMdiSubWindow> target(child);
      connect(entry, &QAction::triggered, this, [this, target] {
        if (area_ != nullptr && target != nullptr) {
          area_->setActiveSubWindow(target);
        }
      });
      entries_.push_back(entry);
    }
  }

  QMenu& menu_;
  QPointer<QMdiArea> area_;
  std::vector<QAction*> entries_;
};

// The members every item carries, on the action that stands for it in its parent's list.
void ApplyItem(QAction& action, const MenuItem& item) {
  if (!item.shortcut.empty()) {
    action.setShortcut(
        QKeySequence::fromString(ToQString(item.shortcut), QKeySequence::PortableText));
    // Chooses the item from anywhere in the window, whichever control has the focus.
    action.setShortcutContext(Qt::WindowShortcut);
  }
  action.setEnabled(item.enabled);
  action.setVisible(item.visible);
}

}  // namespace

void BuildMenuBar(QMainWindow& window, QMdiArea& windowListArea, std::span<const MenuItem> items,
                  std::function<void(std::string_view name)> onClick) {
  QMenuBar* bar = window.menuBar();
  const auto click =
      std::make_shared<const std::function<void(std::string_view)>>(std::move(onClick));

  // open[n - 1] is the nearest earlier item of level n that has children.
  std::vector<QMenu*> open;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    const auto level = static_cast<std::size_t>(item.level);
    if (level < 1 || level > open.size() + 1) {
      throw RuntimeError("Menu item " + std::string(item.name) + " has no parent at level " +
                         std::to_string(item.level));
    }
    open.resize(level - 1);
    QWidget* parent = open.empty() ? static_cast<QWidget*>(bar) : open.back();
    const QString name = ToQString(item.name);
    const QString caption = ToQString(item.caption);

    if (HasChildren(items, i)) {
      auto* menu = new QMenu(caption, parent);
      menu->setObjectName(name);
      menu->setProperty(kHelpContextProperty, item.helpContextId);
      if (open.empty()) {
        bar->addMenu(menu);
      } else {
        open.back()->addMenu(menu);
      }
      ApplyItem(*menu->menuAction(), item);
      if (item.windowList) {
        new WindowList(*menu, windowListArea);
      }
      open.push_back(menu);
      continue;
    }

    // A separator carries no text: styles draw a separator's text as a section heading.
    const bool separator = item.caption == "-";
    auto* action = new QAction(separator ? QString() : caption, parent);
    action->setObjectName(name);
    action->setProperty(kHelpContextProperty, item.helpContextId);
    action->setSeparator(separator);
    ApplyItem(*action, item);
    if (open.empty()) {
      bar->addAction(action);
    } else {
      open.back()->addAction(action);
    }
    if (!action->isSeparator()) {
      QObject::connect(action, &QAction::triggered, &window,
                       [click, stored = std::string(item.name)] {
                         if (*click) {
                           (*click)(stored);
                         }
                       });
    }
  }
}

}  // namespace platform::qt
