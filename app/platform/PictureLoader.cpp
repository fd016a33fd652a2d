#include <QImageReader>

#include "Error.h"
#include "QtPicture.h"

namespace platform::qt {

PictureRef DecodePictureFile(const QString& fileName) {
  QImageReader reader(fileName);
  reader.setDecideFormatFromContent(true);
  QImage image = reader.read();
  if (image.isNull()) {
    throw RuntimeError("Invalid picture", error_number::kInvalidPicture);
  }
  return std::make_shared<QtPicture>(std::move(image));
}

}  // namespace platform::qt
