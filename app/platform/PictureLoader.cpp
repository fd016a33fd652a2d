#include <QByteArray>
#include <QIODevice>
#include <QImageReader>
#include <array>

#include "Error.h"
#include "QtPicture.h"

namespace platform::qt {
namespace {

// The formats the picture loader reads, as Qt's image reader names them when it recognises a
// file by its content. Qt's ico reader serves cursors as well.
constexpr std::array<const char*, 6> kPictureFormats = {"bmp", "gif", "jpeg", "png", "ico", "cur"};

// Guards against a small file that would decode to gigabytes: Qt refuses any picture whose
// decoded size is above this many megabytes.
constexpr int kAllocationLimitMegabytes = 256;

bool IsPictureFormat(const QByteArray& format) {
  for (const char* known : kPictureFormats) {
    if (format == known) {
      return true;
    }
  }
  return false;
}

}  // namespace

PictureRef DecodePicture(QIODevice& device) {
  QImageReader::setAllocationLimit(kAllocationLimitMegabytes);
  QImageReader reader(&device);
  reader.setDecideFormatFromContent(true);
  if (!IsPictureFormat(reader.format())) {
    throw RuntimeError("Invalid picture: the file is not a BMP, GIF, JPEG, PNG, ICO or CUR picture",
                       error_number::kInvalidPicture);
  }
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
