#pragma once

// Reads a picture drawn pixel by pixel as plain text, so that small images are exactly the
// pixels someone drew, with no rendering in between.
//
// The text holds, in this order:
//   - palette lines, one per colour: a character, one blank, six hex digits (red, green,
//     blue), as in "k 1f2a44";
//   - the grid: one line per row of pixels, top row first, one character per pixel, each a
//     palette character or "." for a transparent pixel.
// Empty lines and lines that start with ";" are comments, allowed anywhere.

#include <QImage>
#include <QString>

namespace iconbuild {

// The image the grid draws, opaque where a palette colour is drawn and fully transparent
// at ".". Throws std::invalid_argument, naming the line, when the text is not a grid of
// `size` rows of `size` pixels over its own palette.
QImage ReadPixelGrid(const QString& text, int size);

}  // namespace iconbuild
