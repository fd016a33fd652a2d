#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// A decoded picture. The form keeps its own reference to one that is set into it.
class Picture {
 public:
  virtual ~Picture() = default;
  virtual int Width() const = 0;   // pixels
  virtual int Height() const = 0;  // pixels
};
using PictureRef = std::shared_ptr<const Picture>;

// Message box button and icon values.
namespace msgbox {
inline constexpr int kOkOnly = 0;
inline constexpr int kInformation = 64;
}  // namespace msgbox

// The runtime services a handler calls. Every failing operation throws RuntimeError.
// The program uses the Qt implementation; tests substitute a recording one.
class Runtime {
 public:
  virtual ~Runtime() = default;

  // App.Path: the program file's directory, without a trailing separator.
  virtual std::string AppPath() = 0;
  // Screen.Width in twips and Screen.TwipsPerPixelX, of the primary screen.
  virtual float ScreenWidth() = 0;
  virtual float ScreenTwipsPerPixelX() = 0;

  // Binary file output by file number. Open starts the file empty: created when missing,
  // emptied when present. Names are relative to the working directory.
  virtual void OpenForBinaryWrite(const std::string& fileName, int fileNumber) = 0;
  virtual void Put(int fileNumber, std::span<const std::uint8_t> bytes) = 0;
  virtual void Close(int fileNumber) = 0;
  virtual void Kill(const std::string& fileName) = 0;

  // Decodes the picture in the named file, by its content.
  virtual PictureRef LoadPicture(const std::string& fileName) = 0;

  // A modal message box; returns when the user closes it.
  virtual void MsgBox(const std::string& prompt, int buttons, const std::string& title) = 0;

  // Ends the program at once: nothing after the call runs and no further event is raised.
  [[noreturn]] virtual void End() = 0;
};

// Anything that shows a background picture: the MDI form's Picture property.
class PictureHolder {
 public:
  virtual ~PictureHolder() = default;
  virtual void SetPicture(PictureRef picture) = 0;
};

}  // namespace platform
