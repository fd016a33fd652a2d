// GoogleTest's main with a QApplication, for the tests that use the real Qt runtime.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>

#include "Fixtures.h"

bool background_test::gJetDatabase = false;

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // --database=jet: the step reads a real Jet file written for each test, not the table in
  // memory.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--database=jet") == 0) {
      background_test::gJetDatabase = true;
    }
  }
  // In-process window tests run offscreen, also when ctest lists them at build time.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
