#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

// The desktop's widgets need a QApplication; the tests run offscreen and with Qt's own
// file dialog.
int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("ZAVIK_TEST", "1", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
