// What the image list and the toolbar cost while the window is built: decoding the 43 icon
// files, and making the 29 buttons from a list that has read none of them yet (the window
// reads only the 22 pictures its buttons show).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QToolBar>

#include "ControlBuilders.h"
#include "layout/Layout.h"

namespace {

void BM_BuildImageList2(benchmark::State& state) {
  for (auto _ : state) {
    // The list reads a picture when it is first asked for: every one is asked for here.
    platform::qt::ImageList list(layout::ImageList2());
    for (int index = 1; index <= list.Count(); ++index) {
      benchmark::DoNotOptimize(list.Picture(index));
    }
  }
}
BENCHMARK(BM_BuildImageList2)->Unit(benchmark::kMillisecond);

// The toolbar finds the image list among the window's controls. Each round makes a window with
// a list that has read nothing yet, so that the pictures are read in every round.
void BM_BuildTbMenu(benchmark::State& state) {
  for (auto _ : state) {
    QMainWindow window;
    new platform::qt::ImageListControl(layout::ImageList2(), window);
    benchmark::DoNotOptimize(
        platform::qt::BuildToolbar(window, layout::TbMenu(), 15.0, [](std::int16_t) {}));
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
