#pragma once

// Builders of the library controls, shared inside this layer. Each turns one stored table into
// widgets and gives every widget its stored control name as its objectName.

#include <QIcon>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "Layout.h"
#include "QtText.h"

class QMainWindow;
class QMdiArea;
class QStatusBar;
class QToolBar;

namespace platform::qt {

// The image list: never drawn itself, holds pictures by 1-based index and by key. Each picture
// is read from its file when it is first asked for, and kept; one that is never asked for is
// never read. Used on the user-interface thread only.
class ImageList {
 public:
  explicit ImageList(const ImageListSettings& settings);
  int Count() const;
  QIcon Picture(int index) const;              // 1-based; null icon when out of range
  int IndexOfKey(std::string_view key) const;  // 0 when no entry has the key
  const ImageListSettings& Settings() const { return settings_; }

 private:
  ImageListSettings settings_;
  mutable std::vector<std::optional<QIcon>> pictures_;  // by position; empty until asked for
};

// The image list as a control of a form: an object that is never drawn, named by its control
// name, holding the list.
class ImageListControl final : public QObject {
 public:
  ImageListControl(const ImageListSettings& settings, QObject& form) : list_(settings) {
    setParent(&form);
    setObjectName(ToQString(settings.name));
  }
  const ImageList& List() const { return list_; }

 private:
  ImageList list_;
};

// Puts the menu tree onto the window's menu bar. onClick receives the chosen item's name.
// windowListArea is the MDI area whose child windows the window-list menu shows.
void BuildMenuBar(QMainWindow& window, QMdiArea& windowListArea, std::span<const MenuItem> items,
                  std::function<void(std::string_view name)> onClick);

// Puts the toolbar along the window's top edge, with the pictures of the image list that its
// settings name among the window's controls; throws RuntimeError when the window has no image
// list of that name. onButtonClick receives the button's 1-based position, separators counted.
QToolBar* BuildToolbar(QMainWindow& window, const ToolbarSettings& settings, double twipsPerPixel,
                       std::function<void(std::int16_t index)> onButtonClick);

// Puts the status bar along the window's bottom edge.
QStatusBar* BuildStatusBar(QMainWindow& window, const StatusBarSettings& settings,
                           double twipsPerPixel);

}  // namespace platform::qt
