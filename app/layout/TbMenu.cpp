#include "Layout.h"

namespace layout {

const platform::ToolbarSettings& TbMenu() {
  static constexpr platform::ToolbarSettings kTbMenu{
      .name = "tbMenu",
      .placement = platform::Placement{0, 0, 10005, 360},
      .align = platform::Align::Top,
      .tabIndex = 1,
      .imageList = "ImageList2",
      .buttonWidthHimetric = 609.0f,
      .buttonHeightHimetric = 582.0f,
      .buttons = {},
  };
  return kTbMenu;
}

}  // namespace layout
