#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// The panel's widgets need a QApplication; settings go to a folder of this process.
int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string settings = std::string(ZAVIK_BUILD_DIR) + "/test-config/" + std::to_string(getpid());
  setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
  // States saved to quick slots and temporary files (tone file, restored image) stay in
  // that folder too, never in the user's data or shared with a test running beside it.
  setenv("XDG_DATA_HOME", (settings + "/data").c_str(), 1);
  const std::string temp = settings + "/temp";
  std::filesystem::create_directories(temp);
  setenv("TEMP", temp.c_str(), 1);
  setenv("ZAVIK_TEST", "1", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
