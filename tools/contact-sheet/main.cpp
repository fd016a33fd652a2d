// Writes one PNG that shows every picture of the image list at 16 and at 32 pixels, with its
// index, key and tag, and then the window icon, for reviewing the artwork at a glance.
//
//   contact-sheet OUT.png
//   contact-sheet --help | -h

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "layout/Layout.h"

namespace {

// Picture indices run from 1 to 43, each loaded from its own resource, and they are matched to the
// list's entries by position, so index 1 is the list's first entry.
constexpr int kPictureCount = 43;
constexpr int kCellCount = kPictureCount + 1;  // the pictures, then the window icon
// With 44 cells in 3 columns the grid has (44 + 2) / 3 = 15 rows, so the sheet is 2 * 8 + 3 * 300
// = 916 pixels wide and 16 + 28 + 15 * 48 = 764 pixels high.
constexpr int kColumns = 3;
constexpr int kCellWidth = 300;
constexpr int kCellHeight = 48;
constexpr int kMargin = 8;
constexpr int kTitleHeight = 28;

QString ResourceOf(int index) {
  // The index is zero-padded to two digits, so index 7 names the resource ending in 07.ico and
  // index 43 the one ending in 43.ico.
  return QString(":/ozkaldra/images/%1.ico").arg(index, 2, 10, QChar('0'));
}

QString FromView(std::string_view text) {
  // A string_view need not end in a NUL, so the length is passed along instead of relying on a
  // terminator.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr char kUsage[] = "usage: contact-sheet OUT.png\n";

// One cell: a label, the icon at 16 and at 32 pixels on the toolbar's button face, and two
// lines of text.
void DrawCell(QPainter& painter, const QRect& cell, const QString& label, const QIcon& icon,
              const QString& firstLine, const QString& secondLine) {
  painter.setPen(QColor(0xC8, 0xC8, 0xC8));
  painter.setBrush(Qt::white);
  // Shrinking the rectangle by one pixel keeps the one-pixel outline inside the cell, so
  // neighbouring cells do not draw over each other's border.
  painter.drawRect(cell.adjusted(0, 0, -1, -1));

  // Both faces are centred vertically in the 48-pixel cell: (48 - 24) / 2 = 12 and (48 - 40) / 2 =
  // 4. The 4-pixel inset used below then centres 16 pixels in 24 and 32 in 40.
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
  // The regular font is copied before the bold one is set, so the second line can be drawn in the
  // regular weight again.
  const QFont plain = painter.font();
  painter.setFont(bold);
  painter.drawText(QRect(cell.left() + 4, cell.top(), 30, cell.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, label);

  const QRect text(cell.left() + 114, cell.top() + 4, cell.width() - 118, cell.height() - 8);
  painter.drawText(text, Qt::AlignTop | Qt::AlignLeft, firstLine);
  painter.setFont(plain);
  painter.drawText(text, Qt::AlignBottom | Qt::AlignLeft, secondLine);
}

void DrawPicture(QPainter& painter, const QRect& cell, int index) {
  const auto images = layout::ImageList2().images;
  QString key = "-";
  QString tag = "-";
  // When the list is shorter than the index, key and tag stay "-" but the resource is still drawn.
  // Present values are quoted, so an empty value and a literal "-" look different.
  if (index <= static_cast<int>(images.size())) {
    const platform::ListImage& entry = images[static_cast<std::size_t>(index - 1)];
    key = entry.key.empty() ? "-" : "\"" + FromView(entry.key) + "\"";
    tag = entry.tag.empty() ? "-" : "\"" + FromView(entry.tag) + "\"";
  }
  DrawCell(painter, cell, QString::number(index), QIcon(ResourceOf(index)), key, tag);
}

void DrawWindowIcon(QPainter& painter, const QRect& cell) {
  DrawCell(painter, cell, "icon", QIcon(FromView(layout::MdiKaldraForm().iconResource)),
           "window icon", "kaldra.ico");
}

}  // namespace

int main(int argc, char** argv) {
  // This is set before QGuiApplication is constructed, so the sheet renders without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList arguments = app.arguments().mid(1);
  if (arguments == QStringList{"--help"} || arguments == QStringList{"-h"}) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Anything else that looks like an option is refused rather than taken for a file name.
  if (arguments.size() != 1 || arguments.first().startsWith('-')) {
    // Exit status 2 means a usage error, 1 a failed write, and 0 success or help.
    std::fputs(kUsage, stderr);
    return 2;
  }
  const int rows = (kCellCount + kColumns - 1) / kColumns;
  QImage sheet(2 * kMargin + kColumns * kCellWidth, 2 * kMargin + kTitleHeight + rows * kCellHeight,
               QImage::Format_RGB32);
  sheet.fill(QColor(0xF6, 0xF6, 0xF6));
  QPainter painter(&sheet);
  painter.drawText(QRect(kMargin, kMargin, sheet.width() - 2 * kMargin, kTitleHeight),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   "ImageList2: index, picture at 16 and at 32 pixels, key, tag; then the "
                   "window icon");
  // Cell 43, the window icon, lands in row 14, column 1. The last column of that row is left as
  // background.
  for (int cellIndex = 0; cellIndex < kCellCount; ++cellIndex) {
    const int row = cellIndex / kColumns;
    const int column = cellIndex % kColumns;
    const QRect cell(kMargin + column * kCellWidth, kMargin + kTitleHeight + row * kCellHeight,
                     kCellWidth, kCellHeight);
    if (cellIndex < kPictureCount) {
      DrawPicture(painter, cell, cellIndex + 1);
    } else {
      DrawWindowIcon(painter, cell);
    }
  }
  // Painting is ended before saving, so every drawing operation has reached the image.
  painter.end();
  const QString out = arguments.first();
  if (!sheet.save(out, "PNG")) {
    std::fprintf(stderr, "contact-sheet: cannot write %s\n", qPrintable(out));
    return 1;
  }
  return 0;
}
