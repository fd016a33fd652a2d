#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "Layout.h"
#include "Runtime.h"

namespace platform {

// The button handed to a toolbar's ButtonClick handler, borrowed for the length of the call.
class ToolbarButtonRef {
 public:
  explicit ToolbarButtonRef(std::int16_t index) : index_(index) {}
  // The button's 1-based position among the toolbar's buttons, separators counted.
  std::int16_t Index() const { return index_; }

 private:
  std::int16_t index_;
};

// An MDI parent form built from its stored layout. It is built hidden; Show() raises Load once,
// then shows the form in its stored window state.
class MdiForm : public PictureHolder {
 public:
  explicit MdiForm(const MdiFormLayout& layout);
  ~MdiForm() override;
  MdiForm(const MdiForm&) = delete;
  MdiForm& operator=(const MdiForm&) = delete;

  void OnLoad(std::function<void()> handler);
  void OnMenuClick(std::string_view menuName, std::function<void()> handler);
  void OnToolbarButtonClick(std::function<void(const ToolbarButtonRef&)> handler);

  void SetPicture(PictureRef picture) override;

  void Show();

  // The underlying top-level widget, as a QWidget*, for tests and tools that link Qt.
  void* NativeWidget() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Who the program is, for the platform: its name, version and desktop entry.
struct ApplicationIdentity {
  std::string_view name;
  std::string_view version;
  std::string_view desktopFileName;
};

// The process's GUI application object. It takes no arguments from the command line.
class Application {
 public:
  explicit Application(const ApplicationIdentity& identity);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the message loop until the last window is closed; returns the exit status.
  int Run();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The runtime services over Qt. Needs a live Application.
std::unique_ptr<Runtime> MakeQtRuntime();

}  // namespace platform
