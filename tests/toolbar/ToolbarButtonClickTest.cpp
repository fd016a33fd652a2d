#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "MdiKaldra.h"
#include "platform/Error.h"

namespace {

struct Ended {};

// A runtime whose End is recorded by throwing, so the test sees the call and carries on.
class EndRecordingRuntime final : public platform::Runtime {
 public:
  std::string AppPath() override { throw platform::RuntimeError("unused"); }
  float ScreenWidth() override { throw platform::RuntimeError("unused"); }
  float ScreenTwipsPerPixelX() override { throw platform::RuntimeError("unused"); }
  void OpenForBinaryWrite(const std::string&, int) override {
    throw platform::RuntimeError("unused");
  }
  void Put(int, std::span<const std::uint8_t>) override { throw platform::RuntimeError("unused"); }
  void Close(int) override { throw platform::RuntimeError("unused"); }
  void Kill(const std::string&) override { throw platform::RuntimeError("unused"); }
  platform::PictureRef LoadPicture(const std::string&) override {
    throw platform::RuntimeError("unused");
  }
  void MsgBox(const std::string&, int, const std::string&) override {
    throw platform::RuntimeError("unused");
  }
  [[noreturn]] void End() override { throw Ended{}; }
};

class NoProvider final : public ado::Provider {
 public:
  std::unique_ptr<ado::Connection> CreateConnection() override {
    throw platform::RuntimeError("unused");
  }
  std::unique_ptr<ado::Recordset> CreateRecordset() override {
    throw platform::RuntimeError("unused");
  }
};

class NoPassword final : public resources::PasswordSetting {
 public:
  std::string Read() override { throw platform::RuntimeError("unused"); }
};

// Only position 27 ends the program; its neighbours, the ends of the 16-bit range and
// positions outside the toolbar do nothing.
TEST(ToolbarButtonClick, OnlyPosition27Ends) {
  EndRecordingRuntime runtime;
  NoProvider provider;
  NoPassword password;
  app::MdiKaldra window({runtime, provider, password});
  const std::int16_t ignored[] = {
      std::numeric_limits<std::int16_t>::min(), -27, -1, 0, 1, 26, 28, 29, 30, 27 + 256,
      std::numeric_limits<std::int16_t>::max()};
  for (const std::int16_t index : ignored) {
    EXPECT_NO_THROW(window.ToolbarButtonClick(platform::ToolbarButtonRef(index))) << index;
  }
  EXPECT_THROW(window.ToolbarButtonClick(platform::ToolbarButtonRef(27)), Ended);
}

}  // namespace
