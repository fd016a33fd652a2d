// What the image list and the toolbar cost while the window is built: decoding the 43 icon
// files, and making the 29 buttons from them.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QToolBar>

#include "ControlBuilders.h"
#include "layout/Layout.h"

namespace {

void BM_BuildImageList2(benchmark::State& state) {
  for (auto _ : state) {
    platform::qt::ImageList list(layout::ImageList2());
    benchmark::DoNotOptimize(list.Count());
  }
}
BENCHMARK(BM_BuildImageList2)->Unit(benchmark::kMillisecond);

// The toolbar finds the image list among the window's controls: one window holds it, and each
// round builds the toolbar on it and removes it again.
void BM_BuildTbMenu(benchmark::State& state) {
  QMainWindow window;
  new platform::qt::ImageListControl(layout::ImageList2(), window);
  for (auto _ : state) {
    QToolBar* toolbar =
        platform::qt::BuildToolbar(window, layout::TbMenu(), 15.0, [](std::int16_t) {});
    benchmark::DoNotOptimize(toolbar);
    delete toolbar;
  }
}
BENCHMARK(BM_BuildTbMenu)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
