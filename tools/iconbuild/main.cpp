// Build-time tool: turns drawings into one Windows icon file.
//
//   iconbuild [--palette] OUT.ico SIZE:DRAWING [SIZE:DRAWING ...]
//
// Each SIZE:DRAWING pair adds one SIZE x SIZE image. A DRAWING ending in ".txt" is a pixel
// grid (PixelGrid.h), taken pixel for pixel; any other is an SVG file, rendered at that size.
// Images have 32 bits per pixel with alpha, or with --palette 8 bits per pixel (256 colours)
// with the mask made from the alpha.

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstdio>
#include <exception>

#include "IcoWriter.h"
#include "PixelGrid.h"

namespace {

QImage RenderSvg(const QString& path, int size) {
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) {
    throw std::runtime_error("cannot read the drawing " + path.toStdString());
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter, QRectF(0, 0, size, size));
  painter.end();
  return image;
}

QImage ReadGrid(const QString& path, int size) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    throw std::runtime_error("cannot read the drawing " + path.toStdString());
  }
  try {
    return iconbuild::ReadPixelGrid(QString::fromUtf8(file.readAll()), size);
  } catch (const std::invalid_argument& error) {
    throw std::runtime_error(path.toStdString() + ", " + error.what());
  }
}

QImage Draw(const QString& path, int size) {
  return path.endsWith(".txt") ? ReadGrid(path, size) : RenderSvg(path, size);
}

int Usage() {
  std::fputs(
      "usage: iconbuild [--palette] OUT.ico SIZE:DRAWING [SIZE:DRAWING ...]\n"
      "  DRAWING: a pixel grid (.txt) or an SVG file\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  int bitsPerPixel = 32;
  if (!args.isEmpty() && args.first() == "--palette") {
    bitsPerPixel = 8;
    args.removeFirst();
  }
  if (args.size() < 2) {
    return Usage();
  }
  const QString outPath = args.takeFirst();
  try {
    QList<iconbuild::IcoImage> images;
    for (const QString& arg : args) {
      const qsizetype colon = arg.indexOf(':');
      bool sizeOk = false;
      const int size = colon > 0 ? arg.left(colon).toInt(&sizeOk) : 0;
      if (!sizeOk || size < 1 || size > 256) {
        return Usage();
      }
      images.append({Draw(arg.mid(colon + 1), size), bitsPerPixel});
    }
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(iconbuild::EncodeIco(images)) < 0 ||
        !out.commit()) {
      throw std::runtime_error("cannot write " + outPath.toStdString());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "iconbuild: %s\n", error.what());
    return 1;
  }
  return 0;
}
