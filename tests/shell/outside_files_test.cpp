// Files from outside the player: the image, and the host files behind module handles. Only
// regular files are used; folders, FIFOs and devices are refused at once, never read, and
// opening them never blocks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "services/modulefile.h"
#include "services/regularfile.h"
#include "services/state.h"
#include "support/testkit.h"

namespace zavik {
namespace {

using test::Rig;
using test::TempDir;
using test::TempFile;

struct Hostile {
  const char* name;
  std::string path;
  const char* why;
};

std::vector<Hostile> Hostiles() {
  const std::string fifo = TempDir("fifo") + "/fifo";
  EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  return {{"folder", TempDir("folder"), "Is a directory"},
          {"FIFO", fifo, "not a regular file"},
          {"device", "/dev/zero", "not a regular file"}};
}

TEST(OutsideFiles, AnImageThatIsNoRegularFileEndsWithTheReason) {
  for (const Hostile& c : Hostiles()) {
    Rig rig(c.path);
    EXPECT_TRUE(rig.p().Ended()) << c.name;
    EXPECT_EQ(rig.p().ExitStatus(), 1) << c.name;
    ASSERT_EQ(rig.host.boxes.size(), 1u) << c.name;
    EXPECT_EQ(rig.host.boxes[0], "ファイルを開けません\n" + c.path + ": " + c.why) << c.name;
  }
}

TEST(OutsideFiles, AnImageOfMoreThanOneGibibyteIsRefusedByItsSize) {
  std::string header(24, '\0');
  header.replace(8, 4, "KEME");
  header[17] = 1;  // data size 0x100
  const std::string path = TempFile("huge.bin", header);
  std::filesystem::resize_file(path, (uint64_t{1} << 30) + 1);  // sparse
  Rig rig(path);
  EXPECT_TRUE(rig.p().Ended());
  ASSERT_EQ(rig.host.boxes.size(), 1u);
  EXPECT_EQ(rig.host.boxes[0], "ZAVIK実行ファイルではありません");
  EXPECT_NE(rig.host.endReason.find("image larger than 1 GiB"), std::string::npos) << rig.host.endReason;
}

// A player named after its application looks for NAME.org, then NAME.bin; a FIFO at
// NAME.org is neither waited on nor read.
TEST(OutsideFiles, AFifoBesideAPlayerNamedAfterItsApplicationIsRefused) {
  const std::string dir = TempDir("named");
  ASSERT_EQ(::mkfifo((dir + "/demo.org").c_str(), 0600), 0);
  HeadlessHost host;
  host.messages = nullptr;
  Player p(host, dir + "/demo", "");
  p.Start();
  EXPECT_TRUE(p.Ended());
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], "ファイルを開けません\n" + dir + "/demo.org: not a regular file");
}

// A module's file, named by the application or picked, is used only when regular; the
// outcome is a failure, not "not found", and the open returns at once for every access.
TEST(OutsideFiles, AModuleFileThatIsNoRegularFileIsRefused) {
  for (const Hostile& c : Hostiles()) {
    for (const FileAccess access : {FileAccess::Read, FileAccess::ReadWrite, FileAccess::WriteNoTruncate}) {
      for (const bool named : {true, false}) {
        ModuleEntry entry;
        entry.Path = c.path;
        entry.Named = named;
        const ModuleFile file(entry, access);
        EXPECT_FALSE(file.IsOpen()) << c.name;
        EXPECT_EQ(file.Outcome(), FileOutcome::Failed) << c.name;
        EXPECT_EQ(file.Error().rfind(c.path + ": ", 0), 0u) << file.Error();
      }
    }
  }
}

TEST(OutsideFiles, ARegularFileOpensAsAnOrdinaryDescriptor) {
  const std::string path = TempFile("plain.bin", "abcdef");
  const RegularFile f = OpenRegularFile(path, O_RDONLY);
  ASSERT_TRUE(f) << f.why;
  EXPECT_EQ(f.size, 6);
  EXPECT_EQ(::fcntl(f.fd.get(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(f.fd.get(), F_GETFD) & FD_CLOEXEC, 0);
  uint8_t bytes[8] = {};
  EXPECT_EQ(ReadAt(f.fd.get(), 2, bytes, 8), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "cdef");

  const RegularFile missing = OpenRegularFile(TempDir("none") + "/missing", O_RDONLY);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.error, ENOENT);
}

TEST(OutsideFiles, ReadRegularTextChecksTheSizeFirst) {
  std::string error;
  const std::string path = TempFile("text.txt", "12345");
  EXPECT_EQ(ReadRegularText(path, 5, error), "12345");
  EXPECT_FALSE(ReadRegularText(path, 4, error));
  EXPECT_EQ(error, path + ": larger than 4 bytes");
  for (const Hostile& c : Hostiles()) {
    EXPECT_FALSE(ReadRegularText(c.path, 1 << 20, error)) << c.name;
    EXPECT_EQ(error, c.path + ": " + c.why);
  }
}

}  // namespace
}  // namespace zavik
