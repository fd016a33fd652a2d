#include "ControlBuilders.h"

namespace platform::qt {

ImageList::ImageList(const ImageListSettings& settings) : settings_(settings) {
  for (const ListImage& image : settings_.images) {
    pictures_.append(QIcon(ToQString(image.pictureResource)));
  }
}

int ImageList::Count() const {
  return static_cast<int>(pictures_.size());
}

QIcon ImageList::Picture(int index) const {
  return index >= 1 && index <= Count() ? pictures_[index - 1] : QIcon();
}

int ImageList::IndexOfKey(std::string_view key) const {
  const QString wanted = ToQString(key);
  for (std::size_t i = 0; i < settings_.images.size(); ++i) {
    if (!settings_.images[i].key.empty() &&
        ToQString(settings_.images[i].key).compare(wanted, Qt::CaseInsensitive) == 0) {
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

}  // namespace platform::qt
