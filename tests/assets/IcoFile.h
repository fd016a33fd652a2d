#pragma once

// Reads the structure of an .ico file byte by byte, independently of Qt's reader, so that the
// tests see what any other reader of the classic format would see.

#include <QByteArray>
#include <QList>
#include <QtEndian>
#include <optional>

struct IcoEntry {
  int width = 0;
  int height = 0;
  int colourCount = 0;
  int planes = 0;
  int bitsPerPixel = 0;
  quint32 size = 0;
  quint32 offset = 0;
};

inline quint16 Read16(const QByteArray& bytes, qsizetype at) {
  return qFromLittleEndian<quint16>(bytes.constData() + at);
}
inline quint32 Read32(const QByteArray& bytes, qsizetype at) {
  return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// The directory entries, or nothing when the header or an entry does not fit the file.
inline std::optional<QList<IcoEntry>> ReadIcoDirectory(const QByteArray& bytes) {
  if (bytes.size() < 6 || Read16(bytes, 0) != 0 || Read16(bytes, 2) != 1) {
    return std::nullopt;
  }
  const int count = Read16(bytes, 4);
  if (bytes.size() < 6 + 16 * count) {
    return std::nullopt;
  }
  QList<IcoEntry> entries;
  for (int i = 0; i < count; ++i) {
    const qsizetype at = 6 + 16 * i;
    IcoEntry entry;
    entry.width = static_cast<uchar>(bytes[at]) == 0 ? 256 : static_cast<uchar>(bytes[at]);
    entry.height = static_cast<uchar>(bytes[at + 1]) == 0 ? 256 : static_cast<uchar>(bytes[at + 1]);
    entry.colourCount = static_cast<uchar>(bytes[at + 2]);
    entry.planes = Read16(bytes, at + 4);
    entry.bitsPerPixel = Read16(bytes, at + 6);
    entry.size = Read32(bytes, at + 8);
    entry.offset = Read32(bytes, at + 12);
    if (static_cast<qint64>(entry.offset) + entry.size > bytes.size()) {
      return std::nullopt;
    }
    entries.append(entry);
  }
  return entries;
}

// Bytes one image takes as a DIB: header, palette, colour rows and mask rows, each row padded
// to four bytes.
inline quint32 ExpectedDibSize(int width, int height, int bitsPerPixel) {
  const auto rowBytes = [](int pixels, int bits) { return ((pixels * bits + 31) / 32) * 4; };
  const int palette = bitsPerPixel <= 8 ? (1 << bitsPerPixel) * 4 : 0;
  return static_cast<quint32>(40 + palette + rowBytes(width, bitsPerPixel) * height +
                              rowBytes(width, 1) * height);
}
