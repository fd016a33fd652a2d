/*
 * Builds the main window from its stored layout, then binds its handlers: load runs the resource
 * setup, and both the Exit menu item and toolbar button 27 end the program.
 */
#include "MdiKaldra.h"

#include "layout/Layout.h"
#include "resources/MainFormLoad.h"

namespace app {

namespace {
// Separators count, so position 27 of TbMenu is the "a3000" Exit button.
constexpr std::int16_t kExitButtonIndex = 27;
}

MdiKaldra::MdiKaldra(Services services) : services_(services), form_(layout::MdiKaldra()) {
  form_.OnLoad([this] {
    resources::MainFormLoad(services_.runtime, services_.data, services_.password, form_);
  });
  form_.OnMenuClick("mnuExit", [this] { ExitCommand(); });
  form_.OnToolbarButtonClick(
      [this](const platform::ToolbarButtonRef& button) { ToolbarButtonClick(button); });
}

void MdiKaldra::ToolbarButtonClick(const platform::ToolbarButtonRef& button) {
  const std::int16_t index = button.Index();
  if (index == kExitButtonIndex) {
    ExitCommand();
  }
}

}  // namespace app
