// States from outside: the module files a state attaches are held to the rule of the
// application's own names, and a state file is bounded by its size before it is read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "session/snapshot.h"
#include "support/testkit.h"

namespace fs = std::filesystem;

namespace zavik {
namespace {

// The keeper guest in a folder of its own beside the module file it attaches, and a file
// outside that folder that no state may reach.
struct Folder {
  std::string dir = test::TempDir("app");
  std::string image = dir + "/keeper.bin";
  std::string secret = test::TempDir("elsewhere") + "/SECRET.DAT";
  Folder() {
    fs::copy_file(test::Guest("keeper"), image);
    std::ofstream(dir + "/MODULE.DAT", std::ios::binary) << "sixteen bytes...and more";
    std::ofstream(secret, std::ios::binary) << "not the application's";
  }
};

HostClock ClockOf(const test::Rig& rig) { return {rig.host.virtualSeconds, 0}; }

// A module path a state may not hold, made in the image's folder `folder` (with a
// trailing '/').
struct BadName {
  const char* name;
  std::function<std::string(const Folder& f, const std::string& folder)> path;
  const char* message;
};

std::vector<BadName> BadNames() {
  return {
      {"AnAbsolutePathElsewhere", [](const Folder& f, const std::string&) { return f.secret; },
       "the state names a module file outside the image's folder: "},
      {"ADotDotPath",
       [](const Folder& f, const std::string& folder) {
         return folder + "../" + fs::path(f.secret).parent_path().filename().string() + "/SECRET.DAT";
       },
       "the state names a module file outside the image's folder: "},
      {"ANameWithAControlByte", [](const Folder&, const std::string& folder) { return folder + "MODULE\n.DAT"; },
       "outside the image's folder: "},
      {"ASymbolicLinkInTheFolder",
       [](const Folder& f, const std::string& folder) {
         EXPECT_EQ(::symlink(f.secret.c_str(), (folder + "LINK.DAT").c_str()), 0);
         return folder + "LINK.DAT";
       },
       "the state names a module file that is a symbolic link: "},
  };
}

void PrintTo(const BadName& b, std::ostream* out) { *out << b.name; }

class StateModuleName : public ::testing::TestWithParam<BadName> {};

// The state is taken of a real run whose attached module file is then renamed, as if it
// had been picked by the user (so that it would be opened through a link).
TEST_P(StateModuleName, IsRefusedWithAMessageAndChangesNothing) {
  Folder f;
  test::Rig a(f.image);
  a.Ticks(60);
  ModuleEntry* attached = nullptr;
  for (ModuleEntry& e : a.p().svc.ModuleTable)
    if (!e.Path.empty()) attached = &e;
  ASSERT_NE(attached, nullptr) << "the keeper attached no module file";
  EXPECT_EQ(attached->Path, a.p().sh.ImageFolder + "MODULE.DAT");
  attached->Path = GetParam().path(f, a.p().sh.ImageFolder);
  attached->Named = false;
  const std::vector<uint8_t> bad = SaveState(a.p(), ClockOf(a));

  test::Rig b(f.image);
  b.Ticks(7);
  const std::vector<uint8_t> before = SaveState(b.p(), ClockOf(b));
  HostClock clock{-1, -1};
  LoadNotes notes;
  std::string error;
  EXPECT_FALSE(LoadState(b.p(), bad.data(), bad.size(), clock, notes, error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  EXPECT_EQ(clock.timeOfDay, -1);
  EXPECT_EQ(SaveState(b.p(), ClockOf(b)), before);
}

// A file the user picked outside the folder: a state that names it loads onto the player
// that has it attached already (a rewind, a state of the same session), as it was.
TEST(StateModuleFile, PickedOutsideTheFolderLoadsWhereItIsAttachedAlready) {
  Folder f;
  test::Rig a(f.image);
  a.Ticks(60);
  for (ModuleEntry& e : a.p().svc.ModuleTable)
    if (!e.Path.empty()) {
      e.Path = f.secret;
      e.Named = false;
    }
  const std::vector<uint8_t> state = SaveState(a.p(), ClockOf(a));
  HostClock clock;
  LoadNotes notes;
  std::string error;
  EXPECT_TRUE(LoadState(a.p(), state.data(), state.size(), clock, notes, error)) << error;
  test::Rig b(f.image);
  EXPECT_FALSE(LoadState(b.p(), state.data(), state.size(), clock, notes, error)) << "a player without it";
}

INSTANTIATE_TEST_SUITE_P(States, StateModuleName, ::testing::ValuesIn(BadNames()),
                         [](const auto& info) { return std::string(info.param.name); });

// A file of `size` bytes that takes no room on the disk, led by the state's magic.
std::string Sparse(const std::string& name, uintmax_t size) {
  const std::string path = test::TempFile(name, "ZAVIKST\x1A");
  fs::resize_file(path, size);
  return path;
}

TEST(StateFile, IsBoundedByItsSizeBeforeItIsRead) {
  Folder f;
  test::Rig a(f.image);
  a.Ticks(5);
  const uint64_t limit = MaxStateFileLength(a.p().cpu.DataMemory.size);
  EXPECT_LT(limit, MaxStateFileLength()) << "an image's states are bounded by its own data size";
  EXPECT_GT(limit, SaveState(a.p(), ClockOf(a)).size());
  struct Case {
    const char* name;
    std::string path;
    uint64_t limit;
  };
  const Case cases[] = {
      {"one byte more than a state of this image", Sparse("image.zst", limit + 1), limit},
      {"3 GiB, more than a state of any image", Sparse("any.zst", uintmax_t{3} << 30), MaxStateFileLength()},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    std::string error;
    const bool read = c.limit == MaxStateFileLength() ? ReadStateFile(c.path, bytes, error)
                                                      : ReadStateFile(c.path, c.limit, bytes, error);
    EXPECT_FALSE(read) << c.name;
    EXPECT_NE(error.find(c.path + ": too large for a state file"), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find("at most " + std::to_string(c.limit) + ")"), std::string::npos) << c.name << ": " << error;
    EXPECT_TRUE(bytes.empty()) << c.name;
  }
}

}  // namespace
}  // namespace zavik
