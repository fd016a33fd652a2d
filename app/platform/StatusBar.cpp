#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "ControlBuilders.h"

namespace platform::qt {

QStatusBar* BuildStatusBar(QMainWindow& window, const StatusBarSettings& settings,
                           double twipsPerPixel) {
  auto* bar = new QStatusBar(&window);
  bar->setObjectName(ToQString(settings.name));
  bar->setFixedHeight(TwipsToPixels(settings.placement.height, twipsPerPixel));
  for (const StatusPanel& panel : settings.panels) {
    auto* label = new QLabel(ToQString(panel.text), bar);
    label->setFixedWidth(TwipsToPixels(panel.width, twipsPerPixel));
    bar->addWidget(label);
  }
  window.setStatusBar(bar);
  return bar;
}

}  // namespace platform::qt
