#pragma once

// Pictures and files for the background tests, made at run time.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/Ado.h"

namespace background_test {

// True when the tests read real Jet databases instead of the table in memory.
extern bool gJetDatabase;

// A picture with a gradient, so that a decoder has real work to do.
inline QImage Gradient(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      line[x] = qRgb(x * 255 / width, y * 255 / height, (x ^ y) & 0xFF);
    }
  }
  return image;
}

inline ado::Bytes Encode(const QImage& image, const char* format, int quality = -1) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return ado::Bytes(data.begin(), data.end());
}

// Bytes that no picture reader takes, of a given length, each position telling its offset.
inline ado::Bytes Pattern(std::size_t length) {
  ado::Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
  }
  return bytes;
}

inline ado::Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return ado::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const ado::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace background_test
