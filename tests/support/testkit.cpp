/*
 * Helpers that give tests their files and a started player. Temporary paths are built from the
 * running test's suite and name under the build folder, so different tests don't share them. A Rig
 * owns its host and player, and moves time forward only when a test asks for ticks.
 */
#include "testkit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/cpu.h"

namespace fs = std::filesystem;

namespace zavik::test {

std::string Guest(const std::string& dir, const std::string& name) { return dir + "/" + name + ".bin"; }

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string TempDir(const std::string& name) {
  // Null outside a running test; the folder is then simply "test".
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  // Parameterized test names contain slashes, which would nest folders: "Sizes/Foo.Bar/3" becomes
  // "Sizes_Foo.Bar_3".
  for (char& c : test)
    if (c == '/') c = '_';
  fs::path dir = fs::path(ZAVIK_BUILD_DIR) / "test-tmp" / test / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

std::string TempFile(const std::string& name, const std::string& bytes) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  for (char& c : test)
    if (c == '/') c = '_';
  const fs::path dir = fs::path(ZAVIK_BUILD_DIR) / "test-tmp" / test / "files";
  // Unlike TempDir, this does not empty the folder, so one test can hold several files;
  // TempDir("files") would delete them.
  fs::create_directories(dir);
  const std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string ImageWithCode(const std::string& code, uint32_t dataSize) {
  std::string img(24, '\0');
  img[0] = '\xE9';  // jmp rel32 to offset 24
  // The jump is five bytes long and counts from its end: 5 + 19 = 24.
  img[1] = 19;
  img.replace(8, 4, "KEME");
  // Little-endian: 0x10000 is stored as 00 00 01 00.
  for (int i = 0; i < 4; ++i) img[16 + i] = static_cast<char>(dataSize >> (8 * i));
  return img + code;
}

Rig::Rig(const std::string& imagePath) {
  host.messages = nullptr;
  player = std::make_unique<Player>(host, std::string(ZAVIK_BUILD_DIR) + "/zavik-run", imagePath);
  player->Start();
}

void Rig::Ticks(int n) {
  for (int i = 0; i < n && !player->Ended(); ++i) {
    // The host's clock advances 20 ms per tick without any real waiting.
    host.virtualSeconds += 0.020;
    player->Timer2();
    player->Timer1();
  }
}

void Rig::Instructions(long n) {
  player->Enter([&] { player->cpu.Run(n); });
}

}  // namespace zavik::test
