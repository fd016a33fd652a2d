#include <QByteArray>
#include <QIODevice>
#include <QImageReader>
#include <array>
#include <string_view>

#include "Error.h"
#include "QtPicture.h"

namespace platform::qt {
namespace {

// The formats the picture loader reads, each known by the bytes its files begin with, and the
// name of Qt's reader for it. Choosing the reader here, rather than letting Qt ask each of its
// readers whether it knows the content, loads no image plugin but the one that is needed.
struct PictureFormat {
  std::string_view signature;
  const char* reader;
};

using namespace std::string_view_literals;
constexpr std::array<PictureFormat, 7> kPictureFormats = {{
    {"BM"sv, "bmp"},  // run-length encoded bitmaps too
    {"GIF87a"sv, "gif"},
    {"GIF89a"sv, "gif"},
    {"\xFF\xD8\xFF"sv, "jpeg"},
    {"\x89PNG\r\n\x1A\n"sv, "png"},
    {"\0\0\1\0"sv, "ico"},
    {"\0\0\2\0"sv, "cur"},
}};

// Guards against a small file that would decode to gigabytes: Qt refuses any picture whose
// decoded size is above this many megabytes.
constexpr int kAllocationLimitMegabytes = 256;

// Qt's reader for the picture on device, by its first bytes; null when it is none of them.
const char* ReaderFor(QIODevice& device) {
  const QByteArray start = device.peek(8);
  const std::string_view bytes(start.constData(), static_cast<std::size_t>(start.size()));
  for (const PictureFormat& format : kPictureFormats) {
    if (bytes.starts_with(format.signature)) {
      return format.reader;
    }
  }
  return nullptr;
}

}  // namespace

PictureRef DecodePicture(QIODevice& device) {
  QImageReader::setAllocationLimit(kAllocationLimitMegabytes);
  const char* format = ReaderFor(device);
  if (format == nullptr) {
    throw RuntimeError("Invalid picture: the file is not a BMP, GIF, JPEG, PNG, ICO or CUR picture",
                       error_number::kInvalidPicture);
  }
  QImageReader reader(&device, format);
  // Asks Qt's reader of that name alone: with detection on, Qt would load every image plugin to
  // ask each whether it reads the format, before its own built-in readers.
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  if (image.isNull()) {
    std::string description = "Invalid picture";
    const QString detail = reader.errorString();
    if (!detail.isEmpty()) {
      description += ": " + detail.toStdString();
    }
    throw RuntimeError(description, error_number::kInvalidPicture);
  }
  return std::make_shared<QtPicture>(std::move(image));
}

}  // namespace platform::qt
