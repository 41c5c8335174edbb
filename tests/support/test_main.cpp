#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

// Surfaces render text with Qt's fonts, which need a QGuiApplication; tests run offscreen.
// Each test process has a temporary folder (TEMP) of its own, inherited by the programs it
// starts: test processes run in parallel, and a run's temporary file names (tone file,
// restored image) are the same in every run.
int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string temp = (std::filesystem::temp_directory_path() / "zavik-test-XXXXXX").string();
  const bool ownTemp = ::mkdtemp(temp.data()) != nullptr;
  if (ownTemp) setenv("TEMP", temp.c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  int status = 0;
  {
    QGuiApplication app(argc, argv);
    status = RUN_ALL_TESTS();
  }
  if (ownTemp) {
    std::error_code ec;
    std::filesystem::remove_all(temp, ec);
  }
  return status;
}
