#pragma once

// Plain types for the stored layout of a form and its controls. The tables in app/layout are
// declared with these; the builder in this layer turns them into widgets.

#include <cstdint>
#include <span>
#include <string_view>

#include "Units.h"

namespace platform {

enum class Align : std::int16_t { None = 0, Top = 1, Bottom = 2 };
enum class WindowState : std::int16_t { Normal = 0, Minimized = 1, Maximized = 2 };

struct Placement {
  Twips left = 0;
  Twips top = 0;
  Twips width = 0;
  Twips height = 0;
};

struct FormProperties {
  std::string_view name;
  std::string_view caption;
  Colour backColor;
  WindowState windowState = WindowState::Normal;
  std::string_view iconResource;  // Qt resource path of an .ico file
  Placement client;               // ClientLeft, ClientTop, ClientWidth, ClientHeight
};

// --- Image list ---------------------------------------------------------------------------
struct ListImage {
  std::string_view key;              // empty: none
  std::string_view tag;              // empty: none
  std::string_view pictureResource;  // Qt resource path of the entry's .ico file
};

struct ImageListSettings {
  std::string_view name;
  int imageWidth = 16;
  int imageHeight = 16;
  Colour maskColor;
  bool useMaskColor = false;
  Colour backColor;
  std::span<const ListImage> images;  // position i is Index i + 1
};

// --- Toolbar -------------------------------------------------------------------------------
enum class ButtonStyle : std::int16_t { Default = 0, Separator = 3 };

struct ToolbarButton {
  std::string_view key;
  std::string_view description;
  std::string_view toolTipText;
  ButtonStyle style = ButtonStyle::Default;
  std::int16_t image = 0;  // 1-based index into the image list, 0 for none
  bool enabled = true;
  bool visible = true;
};

struct ToolbarSettings {
  std::string_view name;
  Placement placement;
  Align align = Align::Top;
  int tabIndex = 0;
  std::string_view imageList;  // control name of the image list on the same form
  float buttonWidthHimetric = 0;
  float buttonHeightHimetric = 0;
  std::span<const ToolbarButton> buttons;  // position i is Index i + 1, separators counted
};

// --- Status bar ----------------------------------------------------------------------------
enum class PanelAlignment : std::int16_t { Left = 0, Center = 1, Right = 2 };
enum class PanelAutoSize : std::int16_t { None = 0, Spring = 1, Contents = 2 };
enum class PanelBevel : std::int16_t { None = 0, Inset = 1, Raised = 2 };

struct StatusPanel {
  std::string_view text;
  Twips width = 0;
  Twips minWidth = 0;
  PanelAlignment alignment = PanelAlignment::Left;
  PanelAutoSize autoSize = PanelAutoSize::None;
  PanelBevel bevel = PanelBevel::Inset;
  bool enabled = true;
  bool visible = true;
};

struct FontSettings {
  std::string_view name;
  double points = 0;
  int weight = 400;
  int charset = 0;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
};

struct StatusBarSettings {
  std::string_view name;
  Placement placement;
  Align align = Align::Bottom;
  int tabIndex = 0;
  std::int16_t style = 0;  // 0: panels
  std::string_view simpleText;
  bool showTips = false;
  FontSettings font;
  std::span<const StatusPanel> panels;
};

// --- Intrinsic controls on a container -------------------------------------------------------
struct PictureBoxSettings {
  std::string_view name;
  std::string_view container;  // control name of the control it sits on
  Placement placement;         // relative to the container
  int tabIndex = 0;
};

struct LabelSettings {
  std::string_view name;
  std::string_view caption;
  std::string_view container;
  Placement placement;
  int tabIndex = 0;
};

// --- Menu ----------------------------------------------------------------------------------
struct MenuItem {
  std::string_view name;
  std::string_view caption;   // "&" marks the access key, "&&" one ampersand, "-" a separator
  int level = 1;              // 1: on the menu bar
  std::string_view shortcut;  // portable key text such as "Ctrl+A", "F6", "Alt+Backspace"
  std::int32_t helpContextId = 0;
  bool enabled = true;
  bool visible = true;
  bool windowList = false;
};

// --- The whole form ------------------------------------------------------------------------
struct MdiFormLayout {
  FormProperties form;
  ImageListSettings imageList;
  StatusBarSettings statusBar;
  ToolbarSettings toolbar;
  PictureBoxSettings pictureBox;
  LabelSettings label;
  std::span<const MenuItem> menu;
};

}  // namespace platform
