// Draws one demo background picture for the resource database: a calm design in the
// Windows-classic colours of the main window (a dark blue title-bar gradient over a grey,
// bevelled base), at the width the picture is meant for.
//
//   mkbackground WIDTH HEIGHT OUT.jpg
#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <cstdlib>

namespace {

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kTitleBlue(0x10, 0x84, 0xD0);
const QColor kFace(0xC0, 0xC0, 0xC0);
const QColor kShadow(0x80, 0x80, 0x80);
const QColor kHighlight(0xFF, 0xFF, 0xFF);
const QColor kDarkShadow(0x40, 0x40, 0x40);

QImage Draw(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  // The sky: navy at the left into the lighter title-bar blue at the right.
  QLinearGradient sky(0, 0, width, height * 0.4);
  sky.setColorAt(0.0, kNavy);
  sky.setColorAt(1.0, kTitleBlue);
  p.fillRect(image.rect(), sky);

  // Soft light in the upper right keeps the blue from looking flat.
  QRadialGradient glow(width * 0.78, height * 0.22, width * 0.55);
  glow.setColorAt(0.0, QColor(255, 255, 255, 40));
  glow.setColorAt(1.0, QColor(255, 255, 255, 0));
  p.fillRect(image.rect(), glow);

  // Gentle waves in a lighter blue, one above the other.
  for (int i = 0; i < 4; ++i) {
    const double base = height * (0.42 + 0.07 * i);
    QPainterPath wave;
    wave.moveTo(0, base);
    wave.cubicTo(width * 0.3, base - height * 0.06, width * 0.6, base + height * 0.06, width,
                 base - height * 0.01);
    wave.lineTo(width, height);
    wave.lineTo(0, height);
    wave.closeSubpath();
    p.fillPath(wave, QColor(0xFF, 0xFF, 0xFF, 18 + 6 * i));
  }

  // The grey base with a classic raised bevel.
  const int baseTop = static_cast<int>(height * 0.78);
  const QRect base(0, baseTop, width, height - baseTop);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(base, kFace);
  p.fillRect(QRect(0, baseTop, width, 2), kHighlight);
  p.fillRect(QRect(0, baseTop + 2, width, 1), QColor(0xDF, 0xDF, 0xDF));
  p.fillRect(QRect(0, height - 2, width, 2), kDarkShadow);
  p.fillRect(QRect(0, height - 3, width, 1), kShadow);

  // A sunken groove along the base, as the classic dialogs draw a separator.
  const int groove = baseTop + (height - baseTop) / 2;
  const int margin = width / 16;
  p.fillRect(QRect(margin, groove, width - 2 * margin, 1), kShadow);
  p.fillRect(QRect(margin, groove + 1, width - 2 * margin, 1), kHighlight);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: mkbackground WIDTH HEIGHT OUT.jpg\n");
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  if (width < 16 || height < 16 || width > 8192 || height > 8192) {
    std::fprintf(stderr, "mkbackground: the size must be 16 to 8192 pixels each way\n");
    return 2;
  }
  if (!Draw(width, height).save(QString::fromLocal8Bit(argv[3]), "JPEG", 90)) {
    std::fprintf(stderr, "mkbackground: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
