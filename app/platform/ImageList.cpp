#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <algorithm>
#include <map>
#include <optional>

#include "ControlBuilders.h"

namespace platform::qt {

namespace {

struct SizeOrder {
  bool operator()(const QSize& left, const QSize& right) const {
    return std::pair(left.width(), left.height()) < std::pair(right.width(), right.height());
  }
};

// Every image of an icon file, one per size. Where the file holds several images of one size
// the first is kept: the decoder hands them all over as 32-bit colour with alpha, so their
// stored depths cannot be told apart. The file is read as an icon file, by Qt's icon reader
// alone: asking Qt to recognise the content would load every image plugin to ask each.
std::map<QSize, QImage, SizeOrder> ReadImagesBySize(const QString& fileName) {
  std::map<QSize, QImage, SizeOrder> bySize;
  QImageReader reader(fileName, "ico");
  reader.setAutoDetectImageFormat(false);
  const int count = std::max(reader.imageCount(), 1);
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !reader.jumpToImage(i)) {
      break;
    }
    QImage image = reader.read();
    if (image.isNull()) {
      continue;
    }
    bySize.try_emplace(image.size(), std::move(image));
  }
  return bySize;
}

bool HasTransparency(const QImage& image) {
  if (!image.hasAlphaChannel()) {
    return false;
  }
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(line[x]) < 255) {
        return true;
      }
    }
  }
  return false;
}

// Opaque pixels of exactly the mask colour become transparent.
QImage ApplyMaskColour(const QImage& image, Colour mask) {
  QImage masked = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb maskRgb = qRgb(mask.Red(), mask.Green(), mask.Blue());
  for (int y = 0; y < masked.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
    for (int x = 0; x < masked.width(); ++x) {
      if (qAlpha(line[x]) == 255 && (line[x] & RGB_MASK) == (maskRgb & RGB_MASK)) {
        line[x] = 0;
      }
    }
  }
  return masked;
}

// The picture as the list presents it: every image of its file, plus one at the list's size
// made from the nearest larger image when the file holds none at that size. A screen with
// more device pixels per pixel draws from the larger images, so the picture stays crisp.
QIcon MakePicture(const ListImage& entry, const ImageListSettings& settings) {
  std::map<QSize, QImage, SizeOrder> images = ReadImagesBySize(ToQString(entry.pictureResource));
  if (images.empty()) {
    return QIcon();
  }
  // An image that carries its own transparency mask is drawn by that mask: the mask colour
  // would punch holes wherever the drawing happens to use that grey. Only an image with no
  // transparency of its own is masked by colour.
  if (settings.useMaskColor) {
    for (auto& [size, image] : images) {
      if (!HasTransparency(image)) {
        image = ApplyMaskColour(image, settings.maskColor);
      }
    }
  }
  const QSize listSize(settings.imageWidth, settings.imageHeight);
  if (images.find(listSize) == images.end()) {
    auto source = std::find_if(images.begin(), images.end(), [&](const auto& sized) {
      return sized.first.width() >= listSize.width() && sized.first.height() >= listSize.height();
    });
    if (source == images.end()) {
      source = std::prev(images.end());
    }
    images.emplace(
        listSize, source->second.scaled(listSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
  QIcon picture;
  for (const auto& [size, image] : images) {
    picture.addPixmap(QPixmap::fromImage(image));
  }
  return picture;
}

}  // namespace

ImageList::ImageList(const ImageListSettings& settings)
    : settings_(settings), pictures_(settings_.images.size()) {}

int ImageList::Count() const {
  return static_cast<int>(settings_.images.size());
}

QIcon ImageList::Picture(int index) const {
  if (index < 1 || index > Count()) {
    return QIcon();
  }
  const auto position = static_cast<std::size_t>(index - 1);
  std::optional<QIcon>& picture = pictures_[position];
  if (!picture) {
    picture = MakePicture(settings_.images[position], settings_);
  }
  return *picture;
}

// Keys are unique also when case is ignored, so the look-up ignores case.
int ImageList::IndexOfKey(std::string_view key) const {
  if (key.empty()) {
    return 0;
  }
  const QString wanted = ToQString(key);
  for (std::size_t i = 0; i < settings_.images.size(); ++i) {
    if (ToQString(settings_.images[i].key).compare(wanted, Qt::CaseInsensitive) == 0) {
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

}  // namespace platform::qt
