#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

// Surfaces render text with Qt's fonts, which need a QGuiApplication; tests run offscreen.
int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
