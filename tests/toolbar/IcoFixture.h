/*
 * Builds icon files in memory and writes them. AppendU8, AppendU16 and AppendU32 emit
 * little-endian integers. BitmapWithMask turns one image into a 32-bit bitmap followed by a 1-bit
 * transparency mask. WriteIcoFile puts a 6-byte header and one 16-byte directory entry per image
 * ahead of those bitmaps.
 */
#pragma once

// Writes small icon files for tests: each image a 32-bit bitmap with its transparency mask,
// in the standard icon file layout.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>
#include <QtEndian>
#include <cstdint>

namespace toolbar_test {

inline void AppendU8(QByteArray& out, int value) {
  out.append(static_cast<char>(value & 0xFF));
}
inline void AppendU16(QByteArray& out, int value) {
  AppendU8(out, value);
  AppendU8(out, value >> 8);
}
inline void AppendU32(QByteArray& out, std::uint32_t value) {
  AppendU16(out, static_cast<int>(value & 0xFFFF));
  AppendU16(out, static_cast<int>(value >> 16));
}

inline QByteArray BitmapWithMask(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const int width = image.width();
  const int height = image.height();
  // Mask rows are padded to whole 32-bit words: width 16 gives 4 bytes, 32 gives 4, 33 gives 8.
  const int maskStride = ((width + 31) / 32) * 4;
  QByteArray out;
  AppendU32(out, 40);
  AppendU32(out, static_cast<std::uint32_t>(width));
  AppendU32(out, static_cast<std::uint32_t>(height * 2));  // colour rows, then mask rows
  AppendU16(out, 1);
  AppendU16(out, 32);
  AppendU32(out, 0);
  // Size of the pixel data: for 16 by 16 it is 16*16*4 + 4*16 = 1088 bytes.
  AppendU32(out, static_cast<std::uint32_t>(width * height * 4 + maskStride * height));
  for (int i = 0; i < 4; ++i) {
    AppendU32(out, 0);
  }
  // Rows go bottom-up, each pixel as blue, green, red, alpha.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const QRgb pixel = image.pixel(x, y);
      AppendU8(out, qBlue(pixel));
      AppendU8(out, qGreen(pixel));
      AppendU8(out, qRed(pixel));
      AppendU8(out, qAlpha(pixel));
    }
  }
  for (int y = height - 1; y >= 0; --y) {
    QByteArray row(maskStride, '\0');
    for (int x = 0; x < width; ++x) {
      if (qAlpha(image.pixel(x, y)) == 0) {
        // Only fully transparent pixels set their mask bit, most significant bit first: x = 0 sets
        // 0x80 of byte 0, x = 9 sets 0x40 of byte 1.
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
    out.append(row);
  }
  return out;
}

// Writes the images, in the given order, as one icon file.
inline bool WriteIcoFile(const QString& fileName, const QList<QImage>& images) {
  QByteArray header;
  AppendU16(header, 0);
  AppendU16(header, 1);
  AppendU16(header, static_cast<int>(images.size()));
  QByteArray bodies;
  // The bitmaps start after the header and all entries: with two images the first is at 6 + 32 =
  // 38.
  const std::uint32_t firstOffset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const QImage& image : images) {
    const QByteArray body = BitmapWithMask(image);
    // A side of 256 or more is stored as 0.
    AppendU8(header, image.width() >= 256 ? 0 : image.width());
    AppendU8(header, image.height() >= 256 ? 0 : image.height());
    AppendU8(header, 0);
    AppendU8(header, 0);
    AppendU16(header, 1);
    AppendU16(header, 32);
    AppendU32(header, static_cast<std::uint32_t>(body.size()));
    AppendU32(header, firstOffset + static_cast<std::uint32_t>(bodies.size()));
    bodies.append(body);
  }
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) {
    return false;
  }
  // False when the file can't be opened or not every byte was written.
  return file.write(header + bodies) == header.size() + bodies.size();
}

}  // namespace toolbar_test
