#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "ControlBuilders.h"
#include "Error.h"
#include "MdiForm.h"
#include "QtPicture.h"

namespace platform {
namespace {

class QtRuntime final : public Runtime {
 public:
  ~QtRuntime() override {
    for (const auto& [number, descriptor] : files_) {
      ::close(descriptor);
    }
  }

  std::string AppPath() override { return QCoreApplication::applicationDirPath().toStdString(); }

  float ScreenWidth() override {
    const QScreen* screen = PrimaryScreen();
    return static_cast<float>(screen->geometry().width()) * ScreenTwipsPerPixelX();
  }

  float ScreenTwipsPerPixelX() override {
    return static_cast<float>(TwipsPerPixelAt(PrimaryScreen()->logicalDotsPerInchX()));
  }

  void OpenForBinaryWrite(const std::string& fileName, int fileNumber) override {
    if (files_.contains(fileNumber)) {
      throw RuntimeError("File already open", 55);
    }
    const int descriptor =
        ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      throw FileError(errno);
    }
    files_.emplace(fileNumber, descriptor);
  }

  void Put(int fileNumber, std::span<const std::uint8_t> bytes) override {
    const int descriptor = Descriptor(fileNumber);
    while (!bytes.empty()) {
      const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) {
          continue;
        }
        throw FileError(errno);
      }
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
  }

  void Close(int fileNumber) override {
    const int descriptor = Descriptor(fileNumber);
    files_.erase(fileNumber);
    if (::close(descriptor) != 0) {
      throw FileError(errno);
    }
  }

  void Kill(const std::string& fileName) override {
    if (::unlink(fileName.c_str()) != 0) {
      throw FileError(errno);
    }
  }

  PictureRef LoadPicture(const std::string& fileName) override {
    return qt::DecodePictureFile(QString::fromStdString(fileName));
  }

  void MsgBox(const std::string& prompt, int buttons, const std::string& title) override {
    const QMessageBox::Icon icon =
        (buttons & msgbox::kInformation) ? QMessageBox::Information : QMessageBox::NoIcon;
    QMessageBox box(icon, QString::fromStdString(title), QString::fromStdString(prompt),
                    QMessageBox::Ok);
    box.exec();
  }

  [[noreturn]] void End() override {
    std::fflush(nullptr);
    std::_Exit(0);
  }

 private:
  static const QScreen* PrimaryScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
      throw RuntimeError("No screen is available");
    }
    return screen;
  }

  int Descriptor(int fileNumber) const {
    const auto found = files_.find(fileNumber);
    if (found == files_.end()) {
      throw RuntimeError("Bad file name or number", 52);
    }
    return found->second;
  }

  static RuntimeError FileError(int code) {
    switch (code) {
      case ENOENT:
        return RuntimeError("File not found", error_number::kFileNotFound);
      case EACCES:
      case EPERM:
      case EROFS:
        return RuntimeError("Permission denied", error_number::kPermissionDenied);
      case ENOSPC:
        return RuntimeError("Disk full", 61);
      default:
        return RuntimeError("Path/File access error", error_number::kPathFileAccess);
    }
  }

  std::map<int, int> files_;
};

}  // namespace

std::unique_ptr<Runtime> MakeQtRuntime() {
  return std::make_unique<QtRuntime>();
}

}  // namespace platform
