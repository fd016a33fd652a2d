#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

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
  ~QtRuntime() override {
    for (const auto& [number, file] : files_) {
      ::close(file.descriptor);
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
    files_.emplace(fileNumber, OpenFile{descriptor, fileName, {}});
    files_.at(fileNumber).buffer.reserve(kBufferSize);
  }

  // Bytes are gathered in the file's buffer and written when it fills and at Close, so that
  // many small writes cost few system calls. A write that fails is reported by the Put or the
  // Close that made it; the file then stays open, holding the bytes written so far.
  void Put(int fileNumber, std::span<const std::uint8_t> bytes) override {
    OpenFile& file = Find(fileNumber);
    if (file.buffer.size() + bytes.size() > kBufferSize) {
      Flush(file);
    }
    if (bytes.size() >= kBufferSize) {
      WriteAll(file, bytes);
      return;
    }
    file.buffer.insert(file.buffer.end(), bytes.begin(), bytes.end());
  }

  void Close(int fileNumber) override {
    Flush(Find(fileNumber));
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
    box.exec();
  }

  [[noreturn]] void End() override {
    std::fflush(nullptr);
    std::_Exit(0);
  }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  struct OpenFile {
    int descriptor;
    std::string name;
    std::vector<std::uint8_t> buffer;
  };

  static void WriteAll(const OpenFile& file, std::span<const std::uint8_t> bytes) {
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

  // Writes out the buffer; on a failure the bytes not yet written stay in it.
  static void Flush(OpenFile& file) {
    std::span<const std::uint8_t> pending(file.buffer);
    while (!pending.empty()) {
      const ssize_t written = ::write(file.descriptor, pending.data(), pending.size());
      if (written < 0) {
        if (errno == EINTR) {
          continue;
        }
        const int code = errno;
        file.buffer.erase(file.buffer.begin(),
                          file.buffer.end() - static_cast<std::ptrdiff_t>(pending.size()));
        throw FileError(code, file.name);
      }
      pending = pending.subspan(static_cast<std::size_t>(written));
    }
    file.buffer.clear();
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
