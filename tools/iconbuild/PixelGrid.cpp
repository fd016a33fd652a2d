/*
 * Parses a text drawing into a size x size ARGB32 image that starts fully transparent.
 * ReadPixelGrid walks the lines once. While no grid row has been read, lines shaped like palette
 * lines add named colours. Every other non-comment line is the next grid row, whose characters are
 * looked up in that palette. Every error goes through Fail, which puts the line number into the
 * std::invalid_argument message.
 */
#include "PixelGrid.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace iconbuild {
namespace {

constexpr QChar kTransparent('.');

[[noreturn]] void Fail(int lineNumber, const std::string& what) {
  throw std::invalid_argument("line " + std::to_string(lineNumber) + ": " + what);
}

bool IsPaletteLine(const QString& line) {
  // A palette line is exactly 8 characters, as in "k 1f2a44". Its first character cannot be a
  // blank, so a blank never names a colour.
  return line.size() == 8 && line[1] == ' ' && line[0] != ' ';
}

QRgb ParseColour(const QString& hex, int lineNumber) {
  // Exactly six hexadecimal digits: the number reader alone would take a sign, "0x" or blanks.
  const bool sixDigits = hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](QChar c) {
                           return std::isxdigit(static_cast<unsigned char>(c.toLatin1())) != 0;
                         });
  bool ok = false;
  const uint rgb = hex.toUInt(&ok, 16);
  if (!sixDigits || !ok) {
    Fail(lineNumber, "a colour is six hex digits");
  }
  // qRgb gives the colour full alpha, so drawn pixels are always opaque.
  return qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

}  // namespace

QImage ReadPixelGrid(const QString& text, int size) {
  if (size < 1 || size > 256) {
    throw std::invalid_argument("a pixel grid is 1 to 256 pixels a side");
  }
  QHash<QChar, QRgb> palette;
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  int row = 0;
  int lineNumber = 0;
  for (const QString& rawLine : text.split('\n')) {
    // Every line is counted, comments and empty lines included, so reported numbers match the line
    // numbers in an editor.
    ++lineNumber;
    // A trailing carriage return is dropped, so files with CRLF line ends read the same as LF.
    const QString line = rawLine.endsWith('\r') ? rawLine.chopped(1) : rawLine;
    if (line.isEmpty() || line.startsWith(';')) {
      continue;
    }
    // Once the first grid row is read, a line shaped like a palette line is taken as a grid row
    // instead.
    if (row == 0 && IsPaletteLine(line)) {
      const QChar name = line[0];
      if (name == kTransparent || name == ';') {
        Fail(lineNumber, "\".\" and \";\" cannot name a colour");
      }
      if (palette.contains(name)) {
        Fail(lineNumber, "the colour is named twice");
      }
      palette.insert(name, ParseColour(line.mid(2), lineNumber));
      continue;
    }
    if (row == size) {
      Fail(lineNumber, "more than " + std::to_string(size) + " rows");
    }
    if (line.size() != size) {
      Fail(lineNumber, "a row is " + std::to_string(size) + " pixels");
    }
    auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(row));
    for (int x = 0; x < size; ++x) {
      if (line[x] == kTransparent) {
        continue;
      }
      const auto colour = palette.constFind(line[x]);
      if (colour == palette.constEnd()) {
        Fail(lineNumber, "no colour is named \"" + QString(line[x]).toStdString() + "\"");
      }
      pixels[x] = *colour;
    }
    ++row;
  }
  // This runs after the loop, so the reported line is the last one read, which may be an empty
  // line after the final newline.
  if (row != size) {
    Fail(lineNumber,
         "the grid has " + std::to_string(row) + " of " + std::to_string(size) + " rows");
  }
  return image;
}

}  // namespace iconbuild
