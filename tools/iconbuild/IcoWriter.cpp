/*
 * Encodes a list of images as a classic Windows icon file. EncodeIco passes each image through
 * EncodeImage, which checks its size and depth, converts it to ARGB32, and produces a
 * BITMAPINFOHEADER followed by the pixel bits and a 1-bit AND mask, both stored bottom-up. 32-bit
 * images are stored as BGRA with a mask covering only fully transparent pixels. 8-bit images first
 * go through ToPaletteImage, which reduces them to at most 255 opaque colours plus index 0 for the
 * transparent pixels. They are then masked at kOpaqueAlpha, the same cut that reserves index 0.
 * EncodeIco finally writes the directory header, one entry per image with its file offset, and the
 * encoded images in the same order.
 */
#include "IcoWriter.h"

#include <QHash>
#include <QtEndian>
#include <stdexcept>

namespace iconbuild {
namespace {

void Append16(QByteArray& out, quint16 value) {
  char bytes[2];
  qToLittleEndian(value, bytes);
  out.append(bytes, 2);
}

void Append32(QByteArray& out, quint32 value) {
  char bytes[4];
  qToLittleEndian(value, bytes);
  out.append(bytes, 4);
}

int RowBytes(int width, int bitsPerPixel) {
  // Every row is padded to a multiple of 4 bytes. At 1 bit per pixel a width of 16 takes (16 + 31)
  // / 32 * 4 = 4 bytes. At 8 bits a width of 20 takes 20 bytes and a width of 21 takes 24.
  return ((width * bitsPerPixel + 31) / 32) * 4;
}

// The AND mask: one bit a pixel, set where the pixel is transparent, rows bottom-up.
QByteArray AndMask(const QImage& argb, int threshold) {
  const int rowBytes = RowBytes(argb.width(), 1);
  QByteArray mask(rowBytes * argb.height(), '\0');
  for (int y = 0; y < argb.height(); ++y) {
    // Mask row y comes from image row height - 1 - y, because the stored rows run bottom-up.
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(argb.height() - 1 - y));
    char* maskRow = mask.data() + y * rowBytes;
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(line[x]) < threshold) {
        // The leftmost pixel is the highest bit. For example, x = 9 sets 0x40 in byte 1 of the
        // row.
        maskRow[x / 8] = static_cast<char>(maskRow[x / 8] | (0x80 >> (x % 8)));
      }
    }
  }
  return mask;
}

QByteArray TrueColourBits(const QImage& argb) {
  QByteArray bits;
  bits.reserve(argb.width() * argb.height() * 4);
  for (int y = argb.height() - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      // Fully transparent pixels are stored black, as the mask says to ignore them anyway.
      const QRgb pixel = qAlpha(line[x]) == 0 ? 0 : line[x];
      // Each pixel is written as blue, green, red, alpha. The values are straight, not
      // premultiplied, because the image was converted to Format_ARGB32.
      bits.append(static_cast<char>(qBlue(pixel)));
      bits.append(static_cast<char>(qGreen(pixel)));
      bits.append(static_cast<char>(qRed(pixel)));
      bits.append(static_cast<char>(qAlpha(pixel)));
    }
  }
  return bits;
}

QByteArray PaletteBits(const QImage& indexed) {
  QByteArray bits;
  // All 256 entries are written, with unused ones black, which matches the biClrUsed of 0 in the
  // header.
  for (int i = 0; i < 256; ++i) {
    const QRgb colour = i < indexed.colorCount() ? indexed.color(i) : 0;
    bits.append(static_cast<char>(qBlue(colour)));
    bits.append(static_cast<char>(qGreen(colour)));
    bits.append(static_cast<char>(qRed(colour)));
    bits.append('\0');
  }
  const int rowBytes = RowBytes(indexed.width(), 8);
  for (int y = indexed.height() - 1; y >= 0; --y) {
    QByteArray row(reinterpret_cast<const char*>(indexed.constScanLine(y)), indexed.width());
    // Each row is copied at its pixel width and then padded with zeros to its 4-byte stride; for
    // example, 21 pixels become 24 bytes.
    row.resize(rowBytes, '\0');
    bits.append(row);
  }
  return bits;
}

struct Encoded {
  int width;
  int height;
  int bitsPerPixel;
  QByteArray data;  // BITMAPINFOHEADER, palette, XOR bits, AND mask
};

Encoded EncodeImage(const IcoImage& source) {
  const QImage argb = source.image.convertToFormat(QImage::Format_ARGB32);
  const int width = argb.width();
  const int height = argb.height();
  if (width < 1 || height < 1 || width > 256 || height > 256) {
    throw std::invalid_argument("icon images must be 1 to 256 pixels a side");
  }
  QByteArray pixels;
  QByteArray mask;
  // A 32-bit image masks only pixels with alpha 0. An 8-bit image has no alpha of its own, so
  // everything below kOpaqueAlpha is masked, exactly the pixels ToPaletteImage put at index 0.
  if (source.bitsPerPixel == 32) {
    pixels = TrueColourBits(argb);
    mask = AndMask(argb, 1);
  } else if (source.bitsPerPixel == 8) {
    pixels = PaletteBits(ToPaletteImage(argb));
    mask = AndMask(argb, kOpaqueAlpha);
  } else {
    throw std::invalid_argument("icon images must have 8 or 32 bits per pixel");
  }
  const int paletteBytes = source.bitsPerPixel == 8 ? 256 * 4 : 0;
  QByteArray header;
  Append32(header, 40);  // biSize
  Append32(header, static_cast<quint32>(width));
  // The stored height is doubled because the XOR image and the AND mask are stacked; a 16 x 16
  // image records height 32.
  Append32(header, static_cast<quint32>(2 * height));  // XOR image and AND mask together
  Append16(header, 1);                                 // biPlanes
  Append16(header, static_cast<quint16>(source.bitsPerPixel));
  Append32(header, 0);  // BI_RGB: uncompressed
  // The image size leaves out the palette. For 16 x 16 at 8 bits that is 256 index bytes plus 64
  // mask bytes, 320 in all; at 32 bits it is 1024 + 64 = 1088.
  Append32(header, static_cast<quint32>(pixels.size() - paletteBytes + mask.size()));
  Append32(header, 0);  // biXPelsPerMeter
  Append32(header, 0);  // biYPelsPerMeter
  Append32(header, 0);  // biClrUsed: 0 means all 2^bits
  Append32(header, 0);  // biClrImportant
  return {width, height, source.bitsPerPixel, header + pixels + mask};
}

}  // namespace

QImage ToPaletteImage(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int dropBits = 0; dropBits <= 8; ++dropBits) {
    // Each pass keeps fewer low bits of every channel. dropBits 2 gives 0xFC, which merges colours
    // that differ only in their two lowest bits; at 8 the mask is 0.
    const int channelMask = (0xFF << dropBits) & 0xFF;
    // Index 0 is taken before any pixel is read, so at most 255 opaque colours fit. An opaque
    // black still gets its own index, because the hash never holds index 0.
    QList<QRgb> colours{qRgb(0, 0, 0)};  // index 0: the transparent pixels
    QHash<QRgb, int> indexOf;
    QImage indexed(argb.size(), QImage::Format_Indexed8);
    bool fits = true;
    for (int y = 0; y < argb.height() && fits; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
      uchar* out = indexed.scanLine(y);
      for (int x = 0; x < argb.width(); ++x) {
        if (qAlpha(line[x]) < kOpaqueAlpha) {
          out[x] = 0;
          continue;
        }
        const QRgb colour = qRgb(qRed(line[x]) & channelMask, qGreen(line[x]) & channelMask,
                                 qBlue(line[x]) & channelMask);
        auto found = indexOf.constFind(colour);
        if (found == indexOf.constEnd()) {
          if (colours.size() == 256) {
            fits = false;
            // The break leaves the row, the fits test then ends the outer row loop, and the next
            // pass retries with one more bit dropped.
            break;
          }
          found = indexOf.insert(colour, static_cast<int>(colours.size()));
          colours.append(colour);
        }
        out[x] = static_cast<uchar>(found.value());
      }
    }
    if (fits) {
      indexed.setColorTable(colours);
      return indexed;
    }
  }
  return {};  // not reached: with all bits dropped every pixel is black
}

QByteArray EncodeIco(const QList<IcoImage>& images) {
  if (images.isEmpty() || images.size() > 0xFFFF) {
    throw std::invalid_argument("an icon file holds 1 to 65535 images");
  }
  QList<Encoded> encoded;
  for (const IcoImage& image : images) {
    encoded.append(EncodeImage(image));
  }
  QByteArray out;
  Append16(out, 0);  // reserved
  Append16(out, 1);  // type: icon
  Append16(out, static_cast<quint16>(encoded.size()));
  // The first image starts after the 6-byte header and one 16-byte entry per image: with two
  // images that is at 38. Each later image starts where the previous one ends.
  quint32 offset = 6 + 16 * static_cast<quint32>(encoded.size());
  for (const Encoded& image : encoded) {
    // Width and height are single bytes, so 256 is written as 0.
    out.append(static_cast<char>(image.width == 256 ? 0 : image.width));
    out.append(static_cast<char>(image.height == 256 ? 0 : image.height));
    out.append('\0');  // colour count: 0 for 8 bits and more
    out.append('\0');  // reserved
    Append16(out, 1);  // planes
    Append16(out, static_cast<quint16>(image.bitsPerPixel));
    Append32(out, static_cast<quint32>(image.data.size()));
    Append32(out, offset);
    offset += static_cast<quint32>(image.data.size());
  }
  for (const Encoded& image : encoded) {
    out.append(image.data);
  }
  return out;
}

}  // namespace iconbuild
