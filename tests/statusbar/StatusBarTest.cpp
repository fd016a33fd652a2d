// The status bar as the user sees it: where its panels stand and where they are cut off, what
// they show, and that nothing the user does to the window changes them.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <array>
#include <optional>
#include <vector>

#include "ControlBuilders.h"
#include "MdiForm.h"
#include "Runtime.h"
#include "layout/Layout.h"

namespace {

constexpr double kTwipsPerPixel = 15.0;
constexpr int kBarHeight = 18;  // 270 twips
constexpr int kPanelCount = 4;

const std::array<QString, kPanelCount> kTexts = {QStringLiteral("Open/Create a new company"),
                                                 QString(), QStringLiteral("<Period>"), QString()};

QLabel* Panel(QStatusBar& bar, int index) {
  return bar.findChild<QLabel*>(QStringLiteral("sbKaldra.Panel%1").arg(index));
}

std::vector<QString> PanelTexts(QStatusBar& bar) {
  std::vector<QString> texts;
  for (int index = 1; index <= kPanelCount; ++index) {
    QLabel* panel = Panel(bar, index);
    texts.push_back(panel != nullptr ? panel->text() : QStringLiteral("<missing>"));
  }
  return texts;
}

// Shows a main window in its normal state with the given client width and waits until the
// platform has applied it.
void ShowNormalAtWidth(QMainWindow& window, int width) {
  window.showNormal();
  window.resize(width, 300);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::processEvents();
}

// Columns of the bar's picture, at mid-height, holding text: darker than the panel face.
std::vector<int> TextColumns(const QImage& image, int from, int to, QRgb face) {
  std::vector<int> columns;
  for (int x = from; x < to && x < image.width(); ++x) {
    for (int y = 3; y < image.height() - 3; ++y) {
      if (qGray(image.pixel(x, y)) + 40 < qGray(face)) {
        columns.push_back(x);
        break;
      }
    }
  }
  return columns;
}

class StatusBarOnWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window.setCentralWidget(new QWidget(&window));
    bar = platform::qt::BuildStatusBar(window, layout::SbKaldra(), kTwipsPerPixel);
  }

  QMainWindow window;
  QStatusBar* bar = nullptr;
};

struct VisiblePart {
  int left;
  int right;  // one past the last visible column; left == right: not visible
};

struct PlacementCase {
  const char* label;
  int clientWidth;  // pixels at 15 twips per pixel
  std::array<VisiblePart, kPanelCount> visible;
  bool lastRightEdgeShown;  // the border that closes the rightmost visible panel
};

// Panel edges in twips: 0, 4500, 7000, 10500, 12000.
const PlacementCase kPlacements[] = {
    // The stored client width, 10005 twips: panel 3 shows its first 3005 twips, panel 4 none.
    {"restored", 667, {{{0, 300}, {300, 467}, {467, 667}, {700, 700}}}, false},
    // 12000 twips: the four panels fill the bar exactly.
    {"800 pixels", 800, {{{0, 300}, {300, 467}, {467, 700}, {700, 800}}}, true},
    // Wider than the panels: they keep their widths and the rest of the bar stays empty.
    {"1024 pixels", 1024, {{{0, 300}, {300, 467}, {467, 700}, {700, 800}}}, true},
    // Narrower than panel 1: only its first part shows.
    {"200 pixels", 200, {{{0, 200}, {300, 300}, {467, 467}, {700, 700}}}, false},
};

TEST_F(StatusBarOnWindow, PanelsStandFromTheLeftEdgeAndAreCutOffAtTheRight) {
  for (const PlacementCase& test : kPlacements) {
    SCOPED_TRACE(test.label);
    ShowNormalAtWidth(window, test.clientWidth);

    // The panels impose no minimum width: the window keeps the width it was given.
    EXPECT_EQ(window.width(), test.clientWidth);
    // The bar spans the client width along the bottom edge.
    EXPECT_EQ(bar->geometry(),
              QRect(0, window.height() - kBarHeight, test.clientWidth, kBarHeight));

    for (int index = 1; index <= kPanelCount; ++index) {
      SCOPED_TRACE(index);
      QLabel* panel = Panel(*bar, index);
      ASSERT_NE(panel, nullptr);
      const QRect shown = panel->geometry().intersected(bar->rect());
      const VisiblePart expected = test.visible[static_cast<std::size_t>(index - 1)];
      if (expected.left == expected.right) {
        EXPECT_TRUE(shown.isEmpty()) << shown.x() << "+" << shown.width();
      } else {
        EXPECT_EQ(shown, QRect(expected.left, 0, expected.right - expected.left, kBarHeight));
      }
    }

    // What is drawn: each shown panel's inset border starts with a dark line on its left;
    // where a panel is whole its light right line closes it, where it is cut off the bar
    // ends inside it.
    const QImage image = bar->grab().toImage();
    ASSERT_EQ(image.width(), test.clientWidth);
    const QPalette palette = Panel(*bar, 1)->palette();
    const QRgb dark = palette.color(QPalette::Dark).rgb();
    const QRgb light = palette.color(QPalette::Light).rgb();
    const int middle = kBarHeight / 2;
    int rightmost = 0;
    for (const VisiblePart& part : test.visible) {
      if (part.left != part.right) {
        EXPECT_EQ(image.pixel(part.left, middle), dark) << "left edge at " << part.left;
        rightmost = part.right;
      }
    }
    EXPECT_EQ(image.pixel(rightmost - 1, middle) == light, test.lastRightEdgeShown);
    if (test.clientWidth > 800) {
      EXPECT_NE(image.pixel(800, middle), dark) << "a border beyond the last panel";
    }
  }
}

TEST_F(StatusBarOnWindow, ShowsItsTextsInItsFont) {
  ShowNormalAtWidth(window, 800);
  EXPECT_EQ(PanelTexts(*bar), std::vector<QString>(kTexts.begin(), kTexts.end()));

  // "Times New Roman" 11.25 points: 15 pixels, normal weight, upright. On Linux fontconfig
  // gives the metric-compatible Liberation Serif; another serif would set the texts wider.
  const QFontInfo font(Panel(*bar, 1)->font());
  EXPECT_TRUE(font.family() == QStringLiteral("Liberation Serif") ||
              font.family() == QStringLiteral("Times New Roman"))
      << font.family().toStdString();
  EXPECT_EQ(font.pixelSize(), 15);
  EXPECT_EQ(font.weight(), QFont::Normal);
  EXPECT_FALSE(font.italic());
  EXPECT_FALSE(font.underline());
  EXPECT_FALSE(font.strikeOut());
}

TEST_F(StatusBarOnWindow, TextsStandLeftOrCentredAndStayPutWhenCutOff) {
  ShowNormalAtWidth(window, 800);
  const QImage whole = bar->grab().toImage();
  const QRgb face = Panel(*bar, 1)->palette().color(QPalette::Window).rgb();

  // Panel 1 keeps its text near its left border.
  const std::vector<int> first = TextColumns(whole, 1, 299, face);
  ASSERT_FALSE(first.empty());
  EXPECT_LE(first.front(), 6);

  // Panel 3 (467 to 700) centres "<Period>", its angle brackets included.
  const std::vector<int> third = TextColumns(whole, 468, 699, face);
  ASSERT_FALSE(third.empty());
  const int leftGap = third.front() - 467;
  const int rightGap = 699 - third.back();
  EXPECT_LE(std::abs(leftGap - rightGap), 2) << leftGap << " " << rightGap;
  const QFontMetrics metrics(Panel(*bar, 3)->font());
  EXPECT_GE(third.back() - third.front() + 2, metrics.boundingRect(kTexts[2]).width() - 2);

  // Panels 2 and 4 show nothing.
  EXPECT_TRUE(TextColumns(whole, 301, 466, face).empty());
  EXPECT_TRUE(TextColumns(whole, 701, 799, face).empty());

  // Restored, the cut-off panel 3 keeps its text where it was: centred on its full width.
  ShowNormalAtWidth(window, 667);
  const QImage cut = bar->grab().toImage();
  EXPECT_EQ(TextColumns(cut, 468, 667, face), third);
}

TEST(StatusBarOnMainWindow, TextsStayThroughAFailedLoadAndEverythingTheUserChooses) {
  platform::MdiForm form(layout::MdiKaldra());
  auto& window = *static_cast<QMainWindow*>(form.NativeWidget());
  QStatusBar* bar = window.statusBar();
  ASSERT_EQ(bar->objectName(), QStringLiteral("sbKaldra"));

  // A failing background step: its message box comes up while the window is still hidden.
  const auto runtime = platform::MakeQtRuntime();
  std::optional<std::vector<QString>> textsWhileBoxShown;
  bool boxWasShown = false;
  form.OnLoad([&] {
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxWasShown = true;
        textsWhileBoxShown = PanelTexts(*bar);
        box->accept();
      }
    });
    runtime->MsgBox("The resource database cannot be opened.", platform::msgbox::kInformation,
                    "ozKALDRA");
  });
  form.Show();
  ASSERT_TRUE(boxWasShown);
  const std::vector<QString> expected(kTexts.begin(), kTexts.end());
  EXPECT_EQ(textsWhileBoxShown, expected);

  // Wider than the panels, so that anything drawn beside them would show.
  ShowNormalAtWidth(window, 1000);
  const QImage before = bar->grab().toImage();

  for (QAction* action : window.menuBar()->findChildren<QAction*>()) {
    action->trigger();
  }
  for (QToolBar* toolbar : window.findChildren<QToolBar*>()) {
    for (QAction* action : toolbar->actions()) {
      action->trigger();
    }
  }
  // Hovering a menu item or a button with a status tip sends the window its tip.
  QStatusTipEvent tip(QString(200, QLatin1Char('W')));
  QApplication::sendEvent(&window, &tip);
  for (int index = 1; index <= kPanelCount; ++index) {
    QLabel* panel = Panel(*bar, index);
    QTest::mouseClick(panel, Qt::LeftButton);
    QTest::mouseDClick(panel, Qt::LeftButton);
    QTest::mouseClick(panel, Qt::RightButton);
  }
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(900, kBarHeight / 2));
  QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(900, kBarHeight / 2));
  QApplication::processEvents();

  EXPECT_EQ(PanelTexts(*bar), expected);
  EXPECT_EQ(bar->grab().toImage(), before);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(StatusBarOnMainWindow, RestoredTheWindowKeepsItsStoredClientWidth) {
  platform::MdiForm form(layout::MdiKaldra());
  auto& window = *static_cast<QMainWindow*>(form.NativeWidget());
  form.Show();
  window.showNormal();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::processEvents();
  EXPECT_EQ(window.width(), 667);  // 10005 twips
  EXPECT_EQ(window.statusBar()->width(), 667);
  EXPECT_LE(window.statusBar()->minimumSizeHint().width(), 667);
}

}  // namespace
