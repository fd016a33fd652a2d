#pragma once

#include <QImage>

#include "Runtime.h"

class QIODevice;

namespace platform::qt {

// A picture decoded by Qt.
class QtPicture final : public Picture {
 public:
  explicit QtPicture(QImage image) : image_(std::move(image)) {}
  int Width() const override { return image_.width(); }
  int Height() const override { return image_.height(); }
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
};

// Decodes a BMP (RLE too), GIF, JPEG, PNG, ICO or CUR picture by its first bytes, whatever the
// file's name; throws RuntimeError for any other content or a picture that cannot be read.
PictureRef DecodePicture(QIODevice& device);

}  // namespace platform::qt
