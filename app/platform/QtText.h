#pragma once

// Text between the layer's plain C++ strings and Qt's.

#include <QString>
#include <string_view>

namespace platform::qt {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace platform::qt
