#include <QAction>
#include <QMainWindow>
#include <QToolBar>

#include "ControlBuilders.h"

namespace platform::qt {

QToolBar* BuildToolbar(QMainWindow& window, const ToolbarSettings& settings,
                       const ImageList& images, double twipsPerPixel,
                       std::function<void(std::int16_t index)> onButtonClick) {
  auto* toolbar = new QToolBar(&window);
  toolbar->setObjectName(ToQString(settings.name));
  toolbar->setMovable(false);
  toolbar->setFloatable(false);
  toolbar->setFixedHeight(TwipsToPixels(settings.placement.height, twipsPerPixel));
  window.addToolBar(Qt::TopToolBarArea, toolbar);
  std::int16_t index = 0;
  for (const ToolbarButton& button : settings.buttons) {
    ++index;
    if (button.style == ButtonStyle::Separator) {
      toolbar->addSeparator();
      continue;
    }
    QAction* action = toolbar->addAction(images.Picture(button.image), QString());
    action->setToolTip(ToQString(button.toolTipText));
    QObject::connect(action, &QAction::triggered, toolbar,
                     [onButtonClick, index] { onButtonClick(index); });
  }
  return toolbar;
}

}  // namespace platform::qt
