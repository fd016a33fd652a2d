#include "Layout.h"

namespace layout {

const platform::StatusBarSettings& SbKaldra() {
  static constexpr platform::StatusBarSettings kSbKaldra{
      .name = "sbKaldra",
      .placement = platform::Placement{0, 5865, 10005, 270},
      .align = platform::Align::Bottom,
      .tabIndex = 0,
      .panels = {},
  };
  return kSbKaldra;
}

}  // namespace layout
