#include "Layout.h"

namespace layout {

using platform::PanelAlignment;
using platform::PanelAutoSize;
using platform::PanelBevel;
using platform::StatusPanel;

namespace {

// Panels left to right from the bar's left edge. Each has a fixed width; the minimum width
// equals it. Panel 3 centres its text; the others keep theirs at the left.
constexpr StatusPanel kPanels[] = {
    {.text = "Open/Create a new company",
     .width = 4500,
     .minWidth = 4500,
     .alignment = PanelAlignment::Left,
     .autoSize = PanelAutoSize::None,
     .bevel = PanelBevel::Inset},
    {.text = "",
     .width = 2500,
     .minWidth = 2500,
     .alignment = PanelAlignment::Left,
     .autoSize = PanelAutoSize::None,
     .bevel = PanelBevel::Inset},
    {.text = "<Period>",
     .width = 3500,
     .minWidth = 3500,
     .alignment = PanelAlignment::Center,
     .autoSize = PanelAutoSize::None,
     .bevel = PanelBevel::Inset},
    {.text = "",
     .width = 1500,
     .minWidth = 1500,
     .alignment = PanelAlignment::Left,
     .autoSize = PanelAutoSize::None,
     .bevel = PanelBevel::Inset},
};

}  // namespace

const platform::StatusBarSettings& SbKaldra() {
  static constexpr platform::StatusBarSettings kSbKaldra{
      .name = "sbKaldra",
      .placement = platform::Placement{0, 5865, 10005, 270},
      .align = platform::Align::Bottom,
      .tabIndex = 0,
      .style = 0,
      .simpleText = "",
      // Panel tool tips are switched on; no panel carries a tip, so none ever shows.
      .showTips = true,
      .font = {.name = "Times New Roman",
               .points = 11.25,
               .weight = 400,
               .charset = 0,
               .italic = false,
               .underline = false,
               .strikethrough = false},
      .panels = kPanels,
  };
  return kSbKaldra;
}

}  // namespace layout
