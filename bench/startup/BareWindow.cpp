// The baseline: a bare Qt 6 program showing a maximized QMainWindow with an empty QMdiArea.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.setCentralWidget(new QMdiArea(&window));
  window.showMaximized();
  return QApplication::exec();
}
