#pragma once

// Builders of the library controls, shared inside this layer. Each turns one stored table into
// widgets and gives every widget its stored control name as its objectName.

#include <QIcon>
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
class QObject;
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

// Puts the menu tree onto the window's menu bar. onClick receives the chosen item's name.
// windowListArea is the MDI area whose child windows the window-list menu shows.
void BuildMenuBar(QMainWindow& window, QMdiArea& windowListArea, std::span<const MenuItem> items,
                  std::function<void(std::string_view name)> onClick);

// Puts the toolbar along the window's top edge. onButtonClick receives the button's 1-based
// position, separators counted.
QToolBar* BuildToolbar(QMainWindow& window, const ToolbarSettings& settings,
                       const ImageList& images, double twipsPerPixel,
                       std::function<void(std::int16_t index)> onButtonClick);

// Puts the status bar along the window's bottom edge.
QStatusBar* BuildStatusBar(QMainWindow& window, const StatusBarSettings& settings,
                           double twipsPerPixel);

}  // namespace platform::qt
