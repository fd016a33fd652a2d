#pragma once

// A platform::Runtime for tests: records every call in order and can fail any operation on
// request. File operations and LoadPicture go to a wrapped runtime (the real Qt one, say) when
// one is given; without one they only record, and LoadPicture hands out a 1 by 1 picture.
// End() throws EndCalled instead of ending the process.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Runtime.h"

namespace testing_support {

struct EndCalled {};

struct RuntimeCall {
  std::string operation;  // "AppPath", "OpenForBinaryWrite", "Put", "MsgBox", ...
  std::string text;       // the file name, the message box's prompt
  int number = 0;         // the file number, the message box's buttons
  std::size_t size = 0;   // bytes written by Put
  std::string title;      // the message box's title
};

class RecordingRuntime final : public platform::Runtime {
 public:
  explicit RecordingRuntime(platform::Runtime* inner = nullptr) : inner_(inner) {}

  // What AppPath and the screen metrics answer.
  std::string appPath = "/opt/ozkaldra";
  float screenWidth = 15360.0f;  // 1024 pixels at 15 twips per pixel
  float twipsPerPixelX = 15.0f;
  // When set, message boxes are shown by the wrapped runtime as well as recorded.
  bool showMessageBoxes = false;

  // The next call of `operation` throws `error` instead of running.
  void FailOn(const std::string& operation, platform::RuntimeError error);
  // Runs `action` just before the next call of `operation` is carried out.
  void Before(const std::string& operation, std::function<void()> action);

  const std::vector<RuntimeCall>& Calls() const { return calls_; }
  std::vector<std::string> Operations() const;
  std::vector<RuntimeCall> CallsOf(const std::string& operation) const;
  // The bytes Put wrote, in order, whatever file number they went to.
  const std::vector<std::uint8_t>& Written() const { return written_; }

  std::string AppPath() override;
  float ScreenWidth() override;
  float ScreenTwipsPerPixelX() override;
  void OpenForBinaryWrite(const std::string& fileName, int fileNumber) override;
  void Put(int fileNumber, std::span<const std::uint8_t> bytes) override;
  void Close(int fileNumber) override;
  void Kill(const std::string& fileName) override;
  platform::PictureRef LoadPicture(const std::string& fileName) override;
  void MsgBox(const std::string& prompt, int buttons, const std::string& title) override;
  [[noreturn]] void End() override;

 private:
  void Record(RuntimeCall call);

  platform::Runtime* inner_;
  std::vector<RuntimeCall> calls_;
  std::vector<std::uint8_t> written_;
  std::map<std::string, platform::RuntimeError> failures_;
  std::map<std::string, std::function<void()>> before_;
};

// A picture with a size and nothing else.
class SizedPicture final : public platform::Picture {
 public:
  SizedPicture(int width, int height) : width_(width), height_(height) {}
  int Width() const override { return width_; }
  int Height() const override { return height_; }

 private:
  int width_;
  int height_;
};

// A PictureHolder that keeps what was set into it.
class PictureSlot final : public platform::PictureHolder {
 public:
  void SetPicture(platform::PictureRef picture) override {
    picture_ = std::move(picture);
    ++sets_;
  }
  const platform::PictureRef& Picture() const { return picture_; }
  int Sets() const { return sets_; }

 private:
  platform::PictureRef picture_;
  int sets_ = 0;
};

}  // namespace testing_support
