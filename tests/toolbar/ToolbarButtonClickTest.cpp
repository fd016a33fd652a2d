#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "FixedPasswordSetting.h"
#include "MdiKaldra.h"
#include "MemoryProvider.h"
#include "RecordingRuntime.h"

namespace {

// Only position 27 ends the program; its neighbours, the ends of the 16-bit range and
// positions outside the toolbar do nothing.
TEST(ToolbarButtonClick, OnlyPosition27Ends) {
  testing_support::RecordingRuntime runtime;
  testing_support::MemoryProvider provider({});
  testing_support::FixedPasswordSetting password;
  app::MdiKaldra window({runtime, provider, password});
  const std::int16_t ignored[] = {
      std::numeric_limits<std::int16_t>::min(), -27, -1, 0, 1, 26, 28, 29, 30, 27 + 256,
      std::numeric_limits<std::int16_t>::max()};
  for (const std::int16_t index : ignored) {
    EXPECT_NO_THROW(window.ToolbarButtonClick(platform::ToolbarButtonRef(index))) << index;
  }
  EXPECT_THROW(window.ToolbarButtonClick(platform::ToolbarButtonRef(27)),
               testing_support::EndCalled);
}

}  // namespace
