// Writes one PNG that shows every picture of the image list at 16 and at 32 pixels, with its
// index, key and tag, for reviewing the artwork at a glance.
//
//   contact-sheet OUT.png

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "layout/Layout.h"

namespace {

constexpr int kPictureCount = 43;
constexpr int kColumns = 3;
constexpr int kCellWidth = 300;
constexpr int kCellHeight = 48;
constexpr int kMargin = 8;
constexpr int kTitleHeight = 28;

QString ResourceOf(int index) {
  return QString(":/ozkaldra/images/%1.ico").arg(index, 2, 10, QChar('0'));
}

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void DrawCell(QPainter& painter, const QRect& cell, int index) {
  painter.setPen(QColor(0xC8, 0xC8, 0xC8));
  painter.setBrush(Qt::white);
  painter.drawRect(cell.adjusted(0, 0, -1, -1));

  const QIcon icon(ResourceOf(index));
  // The pictures stand on the toolbar's button face.
  const QRect face16(cell.left() + 36, cell.top() + 12, 24, 24);
  const QRect face32(cell.left() + 66, cell.top() + 4, 40, 40);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xEF, 0xEF, 0xEF));
  painter.drawRect(face16);
  painter.drawRect(face32);
  painter.drawPixmap(face16.left() + 4, face16.top() + 4, icon.pixmap(QSize(16, 16)));
  painter.drawPixmap(face32.left() + 4, face32.top() + 4, icon.pixmap(QSize(32, 32)));

  painter.setPen(Qt::black);
  QFont bold = painter.font();
  bold.setBold(true);
  const QFont plain = painter.font();
  painter.setFont(bold);
  painter.drawText(QRect(cell.left() + 4, cell.top(), 30, cell.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, QString::number(index));

  const auto images = layout::ImageList2().images;
  QString key = "-";
  QString tag = "-";
  if (index <= static_cast<int>(images.size())) {
    const platform::ListImage& entry = images[static_cast<std::size_t>(index - 1)];
    key = entry.key.empty() ? "-" : "\"" + FromView(entry.key) + "\"";
    tag = entry.tag.empty() ? "-" : "\"" + FromView(entry.tag) + "\"";
  }
  const QRect text(cell.left() + 114, cell.top() + 4, cell.width() - 118, cell.height() - 8);
  painter.drawText(text, Qt::AlignTop | Qt::AlignLeft, key);
  painter.setFont(plain);
  painter.drawText(text, Qt::AlignBottom | Qt::AlignLeft, tag);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (app.arguments().size() != 2) {
    std::fputs("usage: contact-sheet OUT.png\n", stderr);
    return 2;
  }
  const int rows = (kPictureCount + kColumns - 1) / kColumns;
  QImage sheet(2 * kMargin + kColumns * kCellWidth, 2 * kMargin + kTitleHeight + rows * kCellHeight,
               QImage::Format_RGB32);
  sheet.fill(QColor(0xF6, 0xF6, 0xF6));
  QPainter painter(&sheet);
  painter.drawText(QRect(kMargin, kMargin, sheet.width() - 2 * kMargin, kTitleHeight),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   "ImageList2: index, picture at 16 and at 32 pixels, key, tag");
  for (int index = 1; index <= kPictureCount; ++index) {
    const int row = (index - 1) / kColumns;
    const int column = (index - 1) % kColumns;
    DrawCell(painter,
             QRect(kMargin + column * kCellWidth, kMargin + kTitleHeight + row * kCellHeight,
                   kCellWidth, kCellHeight),
             index);
  }
  painter.end();
  const QString out = app.arguments().at(1);
  if (!sheet.save(out, "PNG")) {
    std::fprintf(stderr, "contact-sheet: cannot write %s\n", qPrintable(out));
    return 1;
  }
  return 0;
}
