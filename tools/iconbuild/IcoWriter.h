#pragma once

// Writes Windows icon files: an icon directory followed by uncompressed DIB images, each with
// its 1-bit AND mask. No entry is PNG-compressed, so every reader of the classic format loads
// them.

#include <QByteArray>
#include <QImage>
#include <QList>

namespace iconbuild {

struct IcoImage {
  QImage image;           // any format; converted as needed
  int bitsPerPixel = 32;  // 32: true colour with alpha; 8: 256-colour palette
};

// Alpha at or above this counts as opaque where an image has no alpha channel of its own
// (8 bits per pixel): the mask then says transparent for everything below it.
inline constexpr int kOpaqueAlpha = 128;

// The opaque pixels of `image` as a palette image of at most 255 colours, index 0 left for
// the transparent pixels. Where the image has more colours, channels lose low bits until
// they fit.
QImage ToPaletteImage(const QImage& image);

// The whole .ico file. Throws std::invalid_argument for an empty list, an image larger than
// 256 pixels a side or a depth other than 8 or 32.
QByteArray EncodeIco(const QList<IcoImage>& images);

}  // namespace iconbuild
