#pragma once

#include <QImage>

#include "Runtime.h"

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

// Decodes a picture file by its content; throws RuntimeError when it cannot be read.
PictureRef DecodePictureFile(const QString& fileName);

}  // namespace platform::qt
