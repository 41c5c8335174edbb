// Third-party C built with the SDK at every optimisation level prints, as a guest, what
// the same source prints built natively; the PNG the guest decodes shows the pixels the
// native build decodes.
#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/native_compare.h"

namespace zavik {
namespace {

// NATIVE_PROGRAMS: "name=path,name=path".
std::map<std::string, std::string> NativePrograms() {
  std::map<std::string, std::string> out;
  std::stringstream list(NATIVE_PROGRAMS);
  for (std::string item; std::getline(list, item, ',');) {
    const size_t eq = item.find('=');
    if (eq != std::string::npos) out[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return out;
}

struct Build {
  std::string program;
  std::string level;
};

void PrintTo(const Build& b, std::ostream* os) { *os << b.program << " at " << b.level; }

std::vector<Build> Builds() {
  std::vector<Build> out;
  for (const char* program : {"zlib_roundtrip", "bzip2_roundtrip", "stb_png", "lua_script", "kissfft_transforms"})
    for (const char* level : {"O0", "O1", "O2", "Os", "O3"}) out.push_back({program, level});
  return out;
}

TEST(ThirdParty, SourcesArePresent) {
  EXPECT_STREQ(MISSING_SOURCES, "") << "missing (scripts/setup fetches them)";
}

class ThirdPartyBuild : public testing::TestWithParam<Build> {};

// The native program, run in a folder of its own; its output and that folder.
test::ProgramRun RunNative(const std::string& program, const std::string& dir) {
  const auto natives = NativePrograms();
  const auto it = natives.find(program);
  if (it == natives.end()) return {-1, "no native build of " + program};
  return test::RunCommand("cd " + test::ShellQuoted(dir) + " && " + test::ShellQuoted(it->second));
}

TEST_P(ThirdPartyBuild, PrintsWhatTheNativeBuildPrints) {
  const Build& b = GetParam();
  const std::string dir = test::TempDir("native-" + b.program);
  const test::ProgramRun native = RunNative(b.program, dir);
  ASSERT_EQ(native.status, 0) << native.output;
  const std::string shots = test::TempDir("shots-" + b.program);
  const test::ProgramRun guest = test::RunGuest(test::Guest(b.program + "_" + b.level), 400000,
                                                "--screenshots " + test::ShellQuoted(shots));
  EXPECT_EQ(guest.status, 0) << guest.output;
  EXPECT_EQ(test::FirstDifference(native.output, guest.output), "") << guest.output;
  EXPECT_FALSE(native.output.empty());

  if (b.program != "stb_png") return;
  // The decoded pixels, shown in a graphics box at the content origin: surface (8, 29).
  const std::string rgba = test::Slurp(dir + "/pixels.rgba");
  const QImage shot(QString::fromStdString(shots + "/window0.png"));
  ASSERT_FALSE(shot.isNull()) << "no screenshot";
  constexpr int Width = 48, Height = 32;
  ASSERT_EQ(rgba.size(), size_t{Width * Height * 4});
  int wrong = 0;
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(rgba.data()) + 4 * (y * Width + x);
      wrong += shot.pixel(8 + x, 29 + y) != qRgb(p[0], p[1], p[2]);
    }
  EXPECT_EQ(wrong, 0) << "pixels differ from the native decoder's";
}

INSTANTIATE_TEST_SUITE_P(Programs, ThirdPartyBuild, testing::ValuesIn(Builds()),
                         [](const auto& info) { return info.param.program + "_" + info.param.level; });

}  // namespace
}  // namespace zavik
