#include <array>

#include "Layout.h"

namespace layout {

namespace {
// Placeholder until the full tree lands: the File menu with its Exit item.
constexpr std::array kMenuTree{
    platform::MenuItem{.name = "mnufile",
                       .caption = "&File",
                       .level = 1,
                       .helpContextId = 500,
                       .windowList = true},
    platform::MenuItem{.name = "mnuExit", .caption = "E&xit", .level = 2, .helpContextId = 500},
};
}  // namespace

std::span<const platform::MenuItem> MenuTree() {
  return kMenuTree;
}

}  // namespace layout
