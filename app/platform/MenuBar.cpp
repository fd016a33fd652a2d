#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <vector>

#include "ControlBuilders.h"

namespace platform::qt {

void BuildMenuBar(QMainWindow& window, QMdiArea& /*windowListArea*/,
                  std::span<const MenuItem> items,
                  std::function<void(std::string_view name)> onClick) {
  // Minimal placement: each item under the nearest earlier item one level up.
  std::vector<QMenu*> parents;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    const bool hasChildren = i + 1 < items.size() && items[i + 1].level == item.level + 1;
    parents.resize(static_cast<std::size_t>(item.level - 1));
    if (hasChildren) {
      QMenu* menu = item.level == 1 ? window.menuBar()->addMenu(ToQString(item.caption))
                                    : parents.back()->addMenu(ToQString(item.caption));
      menu->setObjectName(ToQString(item.name));
      parents.push_back(menu);
      continue;
    }
    QAction* action = parents.back()->addAction(ToQString(item.caption));
    action->setObjectName(ToQString(item.name));
    const std::string_view name = item.name;
    QObject::connect(action, &QAction::triggered, &window, [onClick, name] { onClick(name); });
  }
}

}  // namespace platform::qt
