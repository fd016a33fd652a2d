#include "MdiForm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <map>
#include <string>
#include <vector>

#include "ControlBuilders.h"
#include "QtPicture.h"

namespace platform {
namespace {

using qt::ToQString;

double CurrentTwipsPerPixel() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? TwipsPerPixelAt(screen->logicalDotsPerInchX()) : 15.0;
}

// The system colours the layout names, taken from the platform's palette.
QColor ToQColor(Colour colour, const QPalette& palette) {
  if (!colour.IsSystem()) {
    return QColor(colour.Red(), colour.Green(), colour.Blue());
  }
  switch (colour.SystemIndex()) {
    case system_colour::kWindow:
      return palette.color(QPalette::Base);
    case system_colour::kAppWorkspace:
      return palette.color(QPalette::Dark);
    default:
      return palette.color(QPalette::Window);
  }
}

QRect ToPixels(const Placement& placement, double twipsPerPixel) {
  return QRect(TwipsToPixels(placement.left, twipsPerPixel),
               TwipsToPixels(placement.top, twipsPerPixel),
               TwipsToPixels(placement.width, twipsPerPixel),
               TwipsToPixels(placement.height, twipsPerPixel));
}

// The MDI client area: painted in the workspace colour, with the form's picture centred on it
// at its own size in screen pixels, also on a scaled screen: an 800-pixel picture covers 800
// of the screen's pixels, whatever their number of device-independent ones.
class Workspace final : public QMdiArea {
 public:
  using QMdiArea::QMdiArea;

  void SetPicture(QImage image) {
    picture_ = std::move(image);
    viewport()->update();
  }
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QMdiArea::paintEvent(event);
    if (picture_.isNull()) {
      return;
    }
    // The ratio is set on the picture itself (a one-time copy while it is shared) so that it
    // is drawn pixel for pixel, without scaling.
    const qreal ratio = viewport()->devicePixelRatioF();
    if (picture_.devicePixelRatio() != ratio) {
      picture_.setDevicePixelRatio(ratio);
    }
    // Centred on a whole screen pixel.
    const QSize area = (QSizeF(viewport()->size()) * ratio).toSize();
    const QPointF topLeft(((area.width() - picture_.width()) / 2) / ratio,
                          ((area.height() - picture_.height()) / 2) / ratio);
    QPainter painter(viewport());
    painter.drawImage(topLeft, picture_);
  }

 private:
  QImage picture_;
};

}  // namespace

struct MdiForm::Impl {
  explicit Impl(const MdiFormLayout& layout);

  const MdiFormLayout layout;
  const double twipsPerPixel = CurrentTwipsPerPixel();
  QMainWindow window;
  Workspace* workspace = nullptr;
  QToolBar* toolbar = nullptr;
  QStatusBar* statusBar = nullptr;
  PictureRef picture;  // the form's own reference to its background picture

  bool loaded = false;
  std::function<void()> onLoad;
  std::map<std::string, std::function<void()>, std::less<>> onMenuClick;
  std::function<void(const ToolbarButtonRef&)> onToolbarButtonClick;
};

MdiForm::Impl::Impl(const MdiFormLayout& stored) : layout(stored) {
  const FormProperties& form = layout.form;
  window.setObjectName(ToQString(form.name));
  window.setWindowTitle(ToQString(form.caption));
  // The main window's own context menu would let the user hide the toolbar; the form has none.
  window.setContextMenuPolicy(Qt::NoContextMenu);
  if (!form.iconResource.empty()) {
    window.setWindowIcon(QIcon(ToQString(form.iconResource)));
  }

  workspace = new Workspace(&window);
  workspace->setObjectName(QStringLiteral("MDIClient"));
  workspace->setBackground(ToQColor(form.backColor, window.palette()));
  window.setCentralWidget(workspace);

  // Controls in stored order; the toolbar finds the image list by its name.
  new qt::ImageListControl(layout.imageList, window);
  statusBar = qt::BuildStatusBar(window, layout.statusBar, twipsPerPixel);
  toolbar = qt::BuildToolbar(window, layout.toolbar, twipsPerPixel, [this](std::int16_t index) {
    if (onToolbarButtonClick) {
      onToolbarButtonClick(ToolbarButtonRef(index));
    }
  });

  // The picture box and the label sit on the toolbar, clipped by it.
  auto* pictureBox = new QWidget(toolbar);
  pictureBox->setObjectName(ToQString(layout.pictureBox.name));
  pictureBox->setGeometry(ToPixels(layout.pictureBox.placement, twipsPerPixel));
  pictureBox->setAutoFillBackground(true);
  pictureBox->setFocusPolicy(Qt::TabFocus);

  auto* label = new QLabel(ToQString(layout.label.caption), toolbar);
  label->setObjectName(ToQString(layout.label.name));
  label->setGeometry(ToPixels(layout.label.placement, twipsPerPixel));
  label->setAutoFillBackground(true);  // a label paints its own background

  // Tab order by TabIndex.
  std::vector<std::pair<int, QWidget*>> tabOrder{{layout.statusBar.tabIndex, statusBar},
                                                 {layout.toolbar.tabIndex, toolbar},
                                                 {layout.label.tabIndex, label},
                                                 {layout.pictureBox.tabIndex, pictureBox}};
  std::sort(tabOrder.begin(), tabOrder.end(),
            [](const auto& left, const auto& right) { return left.first < right.first; });
  for (std::size_t i = 1; i < tabOrder.size(); ++i) {
    QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
  }

  // The menu bar stays in the window, also under desktops with a global menu.
  window.menuBar()->setNativeMenuBar(false);
  qt::BuildMenuBar(window, *workspace, layout.menu, [this](std::string_view name) {
    const auto handler = onMenuClick.find(name);
    if (handler != onMenuClick.end() && handler->second) {
      handler->second();
    }
  });

  // The normal placement: the client area below the menu bar at its stored place and size.
  const QRect client = ToPixels(form.client, twipsPerPixel);
  const int menuHeight = window.menuBar()->sizeHint().height();
  window.setGeometry(client.x(), client.y() - menuHeight, client.width(),
                     client.height() + menuHeight);
}

MdiForm::MdiForm(const MdiFormLayout& layout) : impl_(std::make_unique<Impl>(layout)) {}
MdiForm::~MdiForm() = default;

void MdiForm::OnLoad(std::function<void()> handler) {
  impl_->onLoad = std::move(handler);
}

void MdiForm::OnMenuClick(std::string_view menuName, std::function<void()> handler) {
  impl_->onMenuClick.insert_or_assign(std::string(menuName), std::move(handler));
}

void MdiForm::OnToolbarButtonClick(std::function<void(const ToolbarButtonRef&)> handler) {
  impl_->onToolbarButtonClick = std::move(handler);
}

void MdiForm::SetPicture(PictureRef picture) {
  impl_->picture = std::move(picture);
  const auto* decoded = dynamic_cast<const qt::QtPicture*>(impl_->picture.get());
  impl_->workspace->SetPicture(decoded != nullptr ? decoded->Image() : QImage());
}

void MdiForm::Show() {
  if (!impl_->loaded) {
    impl_->loaded = true;
    if (impl_->onLoad) {
      impl_->onLoad();
    }
  }
  switch (impl_->layout.form.windowState) {
    case WindowState::Maximized:
      impl_->window.showMaximized();
      break;
    case WindowState::Minimized:
      impl_->window.showMinimized();
      break;
    case WindowState::Normal:
      impl_->window.show();
      break;
  }
}

void* MdiForm::NativeWidget() const {
  return &impl_->window;
}

// --- Application ---------------------------------------------------------------------------

struct Application::Impl {
  // The program takes nothing from its command line: Qt sees only a program name.
  int argc = 1;
  char programName[9] = "ozkaldra";
  char* argv[2] = {programName, nullptr};
  QApplication application{argc, argv};
};

Application::Application(const ApplicationIdentity& identity) : impl_(std::make_unique<Impl>()) {
  QCoreApplication::setApplicationName(ToQString(identity.name));
  QCoreApplication::setApplicationVersion(ToQString(identity.version));
  QGuiApplication::setDesktopFileName(ToQString(identity.desktopFileName));
}
Application::~Application() = default;

int Application::Run() {
  return QApplication::exec();
}

}  // namespace platform
