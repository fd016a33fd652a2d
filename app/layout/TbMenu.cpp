#include <array>

#include "Layout.h"

namespace layout {

namespace {

using platform::ButtonStyle;
using platform::ToolbarButton;

// A push button whose description and tool tip are the same text.
constexpr ToolbarButton Button(std::string_view key, std::string_view text, std::int16_t image) {
  return ToolbarButton{.key = key, .description = text, .toolTipText = text, .image = image};
}

constexpr ToolbarButton Separator(std::string_view key = {}) {
  return ToolbarButton{.key = key, .style = ButtonStyle::Separator};
}

// Buttons in stored order: position i is Index i + 1, separators counted. Pictures are
// 1-based indexes into ImageList2; the comment names the picture's key there.
constexpr std::array<ToolbarButton, 29> kButtons{{
    Button("a1000", "Open Company", 23),  // "oo"
    Separator(),
    Button("a75", "Products", 41),         // "p"
    Button("a18", "Purchase Invoice", 7),  // "pi"
    Separator(),
    Button("a116", "Bank Reconciliation", 21),  // "bc"
    Button("a101", "Counter Sales", 19),        // "CS"
    Button("a22", "Sales Invoice", 3),          // "SI"
    Button("a107", "Delivery Note", 12),        // "DN"
    Separator(),
    Button("a41", "Bank Book", 24),  // "bb"
    Separator(),
    Button("a82", "Trial Balance", 40),                         // "tb"
    Button("a191", "Account Balances", 30),                     // "ab"
    Button("a52", "PDC wrt Cheque Date", 34),                   // "pdc"
    Button("a184", "Credit Card Sales", 20),                    // "cc"
    Button("a183", "Foreign Currency Transaction Report", 38),  // "fc"
    Separator(),
    Button("a86", "Stock Valuation", 22),  // "sv"
    Button("a65", "Stock Ageing", 15),     // "sa"
    Separator(),
    Button("a97", "Backup", 35),       // "bkp"
    Button("a98", "Restore", 36),      // "rstr"
    Button("a147", "Calculator", 31),  // "cal"
    ToolbarButton{.key = "a4000",
                  .description = "Versionwise Features",
                  .toolTipText = "Version wise Features",
                  .image = 5},       // "vv"
    Button("a2000", "Log Off", 14),  // "lf"
    Button("a3000", "Exit", 18),     // "ex"
    Separator("a3001"),
    // Stored with one of its two flags cleared: this program keeps it on the toolbar,
    // disabled, so every stored position stays where it is seen.
    ToolbarButton{.key = "a3002",
                  .description = "Information",
                  .toolTipText = "Information",
                  .image = 1,
                  .enabled = false},
}};

}  // namespace

const platform::ToolbarSettings& TbMenu() {
  static constexpr platform::ToolbarSettings kTbMenu{
      .name = "tbMenu",
      .placement = platform::Placement{0, 0, 10005, 360},
      .align = platform::Align::Top,
      .tabIndex = 1,
      .imageList = "ImageList2",
      .buttonWidthHimetric = 609.0f,
      .buttonHeightHimetric = 582.0f,
      .buttons = kButtons,
  };
  return kTbMenu;
}

}  // namespace layout
