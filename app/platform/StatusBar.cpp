#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QResizeEvent>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <vector>

#include "ControlBuilders.h"

namespace platform::qt {
namespace {

constexpr double kTwipsPerPoint = 20.0;
// Gap between a panel's border and its text.
constexpr Twips kTextIndent = 45;

Qt::Alignment ToQtAlignment(PanelAlignment alignment) {
  switch (alignment) {
    case PanelAlignment::Center:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case PanelAlignment::Right:
      return Qt::AlignRight | Qt::AlignVCenter;
    case PanelAlignment::Left:
      break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

int ToFrameStyle(PanelBevel bevel) {
  switch (bevel) {
    case PanelBevel::Inset:
      return QFrame::Panel | QFrame::Sunken;
    case PanelBevel::Raised:
      return QFrame::Panel | QFrame::Raised;
    case PanelBevel::None:
      break;
  }
  return QFrame::NoFrame;
}

QFont ToQFont(const FontSettings& settings, double twipsPerPixel) {
  QFont font(ToQString(settings.name));
  // Points to pixels through twips, like every other size in the layout.
  const long pixels = std::lround(settings.points * kTwipsPerPoint / twipsPerPixel);
  font.setPixelSize(static_cast<int>(std::max(1L, pixels)));
  font.setWeight(static_cast<QFont::Weight>(settings.weight));
  font.setItalic(settings.italic);
  font.setUnderline(settings.underline);
  font.setStrikeOut(settings.strikethrough);
  // The character set has no counterpart: Qt draws every text as Unicode.
  return font;
}

// A status bar whose panels stand side by side from its left edge, each at its own fixed
// width. The panels are placed here rather than in QStatusBar's layout, so that they never
// widen the window and a panel beyond the right edge is simply cut off by the bar. The bar
// draws no temporary messages: the status tips of menus and toolbars leave the panels as
// they are. Every panel keeps its stored width; none of the layout's panels sizes itself,
// and none carries a tool tip, so the bar's tip switch has nothing to show.
class PanelStatusBar final : public QStatusBar {
 public:
  PanelStatusBar(QWidget* parent, double twipsPerPixel)
      : QStatusBar(parent), twipsPerPixel_(twipsPerPixel) {
    setSizeGripEnabled(false);
  }

  void AddPanel(const StatusPanel& panel, const QString& objectName) {
    auto* label = new QLabel(this);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);  // "<Period>" is text, not markup
    label->setText(ToQString(panel.text));
    label->setAlignment(ToQtAlignment(panel.alignment));
    label->setFrameStyle(ToFrameStyle(panel.bevel));
    label->setLineWidth(1);
    label->setIndent(TwipsToPixels(kTextIndent, twipsPerPixel_));
    label->setEnabled(panel.enabled);
    label->setVisible(panel.visible);
    panels_.push_back({label, panel.width, panel.visible});
    PlacePanels();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QStatusBar::resizeEvent(event);
    PlacePanels();
  }

  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
  }

 private:
  struct Panel {
    QLabel* label;
    Twips width;
    bool visible;
  };

  // Each edge is converted from its place in twips, so neighbours meet without gaps and the
  // panels' total width in pixels is that of their total in twips.
  void PlacePanels() {
    Twips left = 0;
    for (const Panel& panel : panels_) {
      if (!panel.visible) {
        continue;
      }
      const int leftPixels = TwipsToPixels(left, twipsPerPixel_);
      const int rightPixels = TwipsToPixels(left + panel.width, twipsPerPixel_);
      panel.label->setGeometry(leftPixels, 0, rightPixels - leftPixels, height());
      left += panel.width;
    }
  }

  double twipsPerPixel_;
  std::vector<Panel> panels_;
};

}  // namespace

QStatusBar* BuildStatusBar(QMainWindow& window, const StatusBarSettings& settings,
                           double twipsPerPixel) {
  auto* bar = new PanelStatusBar(&window, twipsPerPixel);
  const QString name = ToQString(settings.name);
  bar->setObjectName(name);
  bar->setFont(ToQFont(settings.font, twipsPerPixel));
  bar->setFixedHeight(TwipsToPixels(settings.placement.height, twipsPerPixel));
  int index = 0;
  for (const StatusPanel& panel : settings.panels) {
    ++index;
    bar->AddPanel(panel, QStringLiteral("%1.Panel%2").arg(name).arg(index));
  }
  window.setStatusBar(bar);
  return bar;
}

}  // namespace platform::qt
