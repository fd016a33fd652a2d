#pragma once

// The main window's stored layout: fixed tables, applied once while the window is built.

#include <span>

#include "platform/Layout.h"

namespace layout {

const platform::FormProperties& MdiKaldraForm();
const platform::ImageListSettings& ImageList2();
const platform::StatusBarSettings& SbKaldra();
const platform::ToolbarSettings& TbMenu();
const platform::PictureBoxSettings& Pictemp();
const platform::LabelSettings& Lbltemp();
std::span<const platform::MenuItem> MenuTree();

// All of the above, in stored order.
platform::MdiFormLayout MdiKaldra();

}  // namespace layout
