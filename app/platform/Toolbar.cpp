#include <QAction>
#include <QLayout>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <string>

#include "ControlBuilders.h"
#include "Error.h"

namespace platform::qt {

namespace {

// The stored button size is in HIMETRIC; the toolbar rounds it to whole twips first.
int HimetricToPixels(float himetric, double twipsPerPixel) {
  const auto twips = static_cast<Twips>(std::lround(HimetricToTwips(himetric)));
  return TwipsToPixels(twips, twipsPerPixel);
}

// The image list the toolbar's settings name, among the window's own controls.
const ImageList& FindImageList(const QMainWindow& window, const ToolbarSettings& settings) {
  const QString name = ToQString(settings.imageList);
  for (const QObject* control : window.children()) {
    const auto* list = dynamic_cast<const ImageListControl*>(control);
    if (list != nullptr && control->objectName() == name) {
      return list->List();
    }
  }
  throw RuntimeError("The toolbar \"" + std::string(settings.name) + "\" names the image list \"" +
                     std::string(settings.imageList) +
                     "\", but the form has no image list of that name");
}

}  // namespace

QToolBar* BuildToolbar(QMainWindow& window, const ToolbarSettings& settings, double twipsPerPixel,
                       std::function<void(std::int16_t index)> onButtonClick) {
  const ImageList& images = FindImageList(window, settings);
  auto* toolbar = new QToolBar(&window);
  toolbar->setObjectName(ToQString(settings.name));
  toolbar->setMovable(false);
  toolbar->setFloatable(false);
  // The window's context menu would otherwise offer to hide the toolbar.
  toolbar->toggleViewAction()->setVisible(false);
  toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolbar->setIconSize(QSize(images.Settings().imageWidth, images.Settings().imageHeight));
  // One row of the stored height. The height is a minimum, not fixed: in a window too narrow
  // for every button, the overflow button opens the rest in further rows, which a fixed height
  // would cut off.
  toolbar->setMinimumHeight(TwipsToPixels(settings.placement.height, twipsPerPixel));
  // The style's own margins would push 22-pixel buttons past a 24-pixel toolbar.
  toolbar->layout()->setContentsMargins(0, 0, 0, 0);
  window.addToolBar(Qt::TopToolBarArea, toolbar);

  const QSize buttonSize(HimetricToPixels(settings.buttonWidthHimetric, twipsPerPixel),
                         HimetricToPixels(settings.buttonHeightHimetric, twipsPerPixel));
  std::int16_t index = 0;
  for (const ToolbarButton& button : settings.buttons) {
    ++index;
    QAction* action = nullptr;
    if (button.style == ButtonStyle::Separator) {
      action = toolbar->addSeparator();
    } else {
      // No text on the action: buttons carry no caption, and a button whose picture could not
      // be read would otherwise show its text in its place.
      action = toolbar->addAction(images.Picture(button.image), QString());
      action->setToolTip(ToQString(button.toolTipText));
      QObject::connect(action, &QAction::triggered, toolbar,
                       [onButtonClick, index] { onButtonClick(index); });
    }
    action->setObjectName(ToQString(button.key));
    action->setProperty("Index", QVariant::fromValue<int>(index));
    action->setEnabled(button.enabled);
    action->setVisible(button.visible);
    if (QWidget* widget = toolbar->widgetForAction(action)) {
      widget->setObjectName(ToQString(button.key));
      widget->setProperty("Index", QVariant::fromValue<int>(index));
      if (button.style != ButtonStyle::Separator) {
        widget->setFixedSize(buttonSize);
        // Assistive technology reads the button by its tool tip and its description.
        widget->setAccessibleName(ToQString(button.toolTipText));
        widget->setAccessibleDescription(ToQString(button.description));
      }
    }
  }
  return toolbar;
}

}  // namespace platform::qt
