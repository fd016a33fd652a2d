#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "ControlBuilders.h"
#include "Error.h"
#include "MdiForm.h"
#include "QtPicture.h"

namespace platform {
namespace {

std::string Quoted(const std::string& fileName) {
  return "\"" + fileName + "\"";
}

// The runtime's file errors, with the file's name so that the message says which file and why.
RuntimeError FileError(int code, const std::string& fileName) {
  switch (code) {
    case ENOENT:
      return RuntimeError("File not found: " + Quoted(fileName), error_number::kFileNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
      return RuntimeError("Permission denied: " + Quoted(fileName),
                          error_number::kPermissionDenied);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return RuntimeError("Disk full while writing " + Quoted(fileName), 61);
    case ELOOP:
      return RuntimeError(
          "Path/File access error: " + Quoted(fileName) + " is a symbolic link and is not followed",
          error_number::kPathFileAccess);
    case EISDIR:
      return RuntimeError("Path/File access error: " + Quoted(fileName) + " is a directory",
                          error_number::kPathFileAccess);
    default:
      return RuntimeError("Path/File access error: " + Quoted(fileName),
                          error_number::kPathFileAccess);
  }
}

// Opens a file in the working directory without following a symbolic link in its place (the
// directory may be shared, and a planted link must not redirect the write or the read), and
// only when it is a regular file: a FIFO or a device would block or be damaged. O_NONBLOCK keeps
// the open itself from waiting on a FIFO; it is cleared once the file is known to be regular.
int OpenRegularFile(const std::string& fileName, int flags) {
  const int descriptor =
      ::open(fileName.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (descriptor < 0) {
    // A file that may be created is missing only when the directory it goes in is.
    if (errno == ENOENT && (flags & O_CREAT) != 0) {
      throw RuntimeError("Path not found: " + Quoted(fileName), 76);
    }
    throw FileError(errno, fileName);
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    const int code = errno;
    ::close(descriptor);
    throw FileError(code, fileName);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(descriptor);
    if (S_ISDIR(status.st_mode)) {
      throw FileError(EISDIR, fileName);
    }
    throw RuntimeError("Path/File access error: " + Quoted(fileName) + " is not a regular file",
                       error_number::kPathFileAccess);
  }
  const int statusFlags = ::fcntl(descriptor, F_GETFL);
  if (statusFlags < 0 || ::fcntl(descriptor, F_SETFL, statusFlags & ~O_NONBLOCK) != 0) {
    const int code = errno;
    ::close(descriptor);
    throw FileError(code, fileName);
  }
  return descriptor;
}

class QtRuntime final : public Runtime {
 public:
  // A write past the process's file-size limit then fails with EFBIG, which the Put that made
  // it reports, instead of ending the process with SIGXFSZ.
  QtRuntime() { std::signal(SIGXFSZ, SIG_IGN); }
  ~QtRuntime() override {
    for (const auto& [number, file] : files_) {
      ::close(file.descriptor);
    }
  }

  std::string AppPath() override { return QCoreApplication::applicationDirPath().toStdString(); }

  // Both in the screen's own pixels. Qt measures a scaled screen in device-independent pixels
  // of devicePixelRatio() device pixels each, and normalises its logical resolution by the same
  // ratio: an 800-pixel screen at 125 % is 640 of them at 96 dots per inch, for 800 pixels at
  // 120 dots per inch, 12 twips each.
  float ScreenWidth() override {
    const QScreen& screen = *PrimaryScreen();
    const int pixels = qRound(screen.geometry().width() * screen.devicePixelRatio());
    return static_cast<float>(pixels) * TwipsPerScreenPixel(screen);
  }

  float ScreenTwipsPerPixelX() override { return TwipsPerScreenPixel(*PrimaryScreen()); }

  // The file starts empty: created when missing, emptied when present. It is emptied only
  // after it is known to be a regular file reached without a symbolic link, so that a link or
  // a special file named like it is left untouched.
  void OpenForBinaryWrite(const std::string& fileName, int fileNumber) override {
    if (files_.contains(fileNumber)) {
      throw RuntimeError("File already open", 55);
    }
    const int descriptor = OpenRegularFile(fileName, O_WRONLY | O_CREAT);
    if (::ftruncate(descriptor, 0) != 0) {
      const int code = errno;
      ::close(descriptor);
      throw FileError(code, fileName);
    }
    files_.emplace(fileNumber, OpenFile{descriptor, fileName});
  }

  // The bytes go to the file before Put returns, so that a failure leaves the file holding
  // everything delivered before it and is reported by the Put that met it. A write that fails
  // part way keeps the bytes the system took; the file stays open.
  void Put(int fileNumber, std::span<const std::uint8_t> bytes) override {
    const OpenFile& file = Find(fileNumber);
    while (!bytes.empty()) {
      const ssize_t written = ::write(file.descriptor, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) {
          continue;
        }
        throw FileError(errno, file.name);
      }
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
  }

  void Close(int fileNumber) override {
    Find(fileNumber);
    const OpenFile file = std::move(files_.extract(fileNumber).mapped());
    if (::close(file.descriptor) != 0) {
      throw FileError(errno, file.name);
    }
  }

  void Kill(const std::string& fileName) override {
    if (::unlink(fileName.c_str()) != 0) {
      throw FileError(errno, fileName);
    }
  }

  PictureRef LoadPicture(const std::string& fileName) override {
    const int descriptor = OpenRegularFile(fileName, O_RDONLY);
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      ::close(descriptor);
      throw FileError(EIO, fileName);
    }
    return qt::DecodePicture(file);
  }

  void MsgBox(const std::string& prompt, int buttons, const std::string& title) override {
    const QMessageBox::Icon icon =
        (buttons & msgbox::kInformation) ? QMessageBox::Information : QMessageBox::NoIcon;
    QMessageBox box(icon, QString::fromStdString(title), QString::fromStdString(prompt),
                    QMessageBox::Ok);
    // A description may hold a path or a provider's text with "<" in it: never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }

  [[noreturn]] void End() override {
    std::fflush(nullptr);
    std::_Exit(0);
  }

 private:
  struct OpenFile {
    int descriptor;
    std::string name;
  };

  static float TwipsPerScreenPixel(const QScreen& screen) {
    return static_cast<float>(
        TwipsPerPixelAt(screen.logicalDotsPerInchX() * screen.devicePixelRatio()));
  }

  static const QScreen* PrimaryScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
      throw RuntimeError("No screen is available");
    }
    return screen;
  }

  OpenFile& Find(int fileNumber) {
    const auto found = files_.find(fileNumber);
    if (found == files_.end()) {
      throw RuntimeError("Bad file name or number", 52);
    }
    return found->second;
  }

  std::map<int, OpenFile> files_;
};

}  // namespace

std::unique_ptr<Runtime> MakeQtRuntime() {
  return std::make_unique<QtRuntime>();
}

}  // namespace platform
