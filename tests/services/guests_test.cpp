// Guest programs that use the services end to end, on the headless host and through
// zavik-run. The guests keep their variables first in .data, at fixed data offsets.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "fixture.h"
#include "services/signals.h"

namespace fs = std::filesystem;

namespace zavik::test {
namespace {

std::string Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
uint32_t Dword(const std::string& bytes, uint32_t at) {
  auto b = [&](uint32_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(at + i))); };
  return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}
uint32_t Dword(const Player& p, uint32_t at) {
  const auto& m = p.cpu.DataMemory.bytes;
  return Dword(std::string(m.begin() + at, m.begin() + at + 4), 0);
}

TEST(GuestTimerTone, TimerSignalThenToneThenOrderlyEnd) {
  ScopedEnv env;
  const std::string temp = TempDir("temp");
  env.Set("TEMP", temp);
  Rig rig(Guest("timer_tone"));
  Player& p = rig.p();
  rig.Ticks(10);
  EXPECT_TRUE(p.svc.TimerArmed);
  EXPECT_TRUE(p.svc.ResumePending);  // waiting for the timer's signal
  rig.Ticks(100);
  ASSERT_TRUE(p.Ended());
  EXPECT_EQ(p.ExitStatus(), 0);
  EXPECT_EQ(Dword(p, 0), 0x77u);  // the timer's signal, read from the buffer
  EXPECT_EQ(rig.host.played, std::vector<std::string>{p.sh.ToneFilePath});
  EXPECT_EQ(fs::path(p.sh.ToneFilePath).parent_path(), fs::path(temp));
  // The shutdown stopped the tone and deleted the tone file.
  EXPECT_FALSE(rig.host.soundLooping);
  EXPECT_TRUE(fs::is_empty(temp));
}

TEST(GuestHandler, HandlerIsEnteredPerCreditAndReturnsToTheInterruptedCode) {
  Rig rig(Guest("handler"));
  Player& p = rig.p();
  rig.Ticks(2);
  const int32_t esp = p.cpu.Regs[ESP];
  ASSERT_EQ(p.svc.HandlerCredit, -1);
  uint32_t counted = Dword(p, 0);
  for (uint32_t key : {0x41u, 0x42u}) {
    p.Enter([&] { PostEvent(p, 0x100, key); });
    rig.Ticks(2);
    // The main loop goes on counting where it was, with its own registers.
    EXPECT_GT(Dword(p, 0), counted);
    EXPECT_LT(Dword(p, 0), 0xDEAD0000u);
    EXPECT_EQ(Dword(p, 4), 0x12345678u);
    counted = Dword(p, 0);
  }
  EXPECT_EQ(Dword(p, 8), 2u);        // entries
  EXPECT_EQ(Dword(p, 12), 0x141u);   // the first key's signal
  EXPECT_EQ(p.svc.HandlerCredit, -1);
  EXPECT_EQ(p.svc.SignalBuffer.Pending, 0);
  EXPECT_EQ(p.cpu.Regs[ESP], esp);
  EXPECT_TRUE(p.con.Check1[TEmu]);
}

TEST(GuestFiles, NamedFileIsMappedChangedWrittenBackAndResized) {
  const std::string folder = TempDir("app");
  fs::copy_file(Guest("files"), folder + "/files.bin");
  std::ofstream(folder + "/NOTES.TXT", std::ios::binary) << "hello world, notes";
  // The same name one folder up must never be reached.
  std::ofstream(fs::path(folder).parent_path() / "NOTES.TXT") << "outside";
  Rig rig(folder + "/files.bin");
  Player& p = rig.p();
  rig.Ticks(5);
  ASSERT_TRUE(p.Ended());
  EXPECT_EQ(p.ExitStatus(), 0);
  EXPECT_EQ(Bytes(folder + "/NOTES.TXT"), std::string("hello World, notes") + std::string(14, '\0'));
  EXPECT_EQ(Bytes((fs::path(folder).parent_path() / "NOTES.TXT").string()), "outside");
  EXPECT_EQ(Dword(p, 0), 18u);  // ModuleInfo: the size, then zeros
  EXPECT_EQ(Dword(p, 4), 0u);
  // Signals: opened (0x40), the refused name (0x6F), the resize (0x50).
  EXPECT_EQ(Dword(p, 32), 0x40u);
  EXPECT_EQ(Dword(p, 36), 0x6Fu);
  EXPECT_EQ(Dword(p, 40), 0x50u);
}

// timer_ring.asm: a hundred timer signals through a buffer that holds five, each read while
// the next is already waiting. Acknowledged as they are read, every one arrives, in order,
// across the rewinds; acknowledged only at the end mark, the unacknowledged count fills the
// buffer after four, the fifth expiry is dropped, and the one-shot timer falls silent.
struct TimerRingCase {
  const char* name;
  uint32_t ackAsRead;
  uint32_t received;
  uint32_t rewinds;
};

void PrintTo(const TimerRingCase& c, std::ostream* os) { *os << c.name; }

class GuestTimerRing : public ::testing::TestWithParam<TimerRingCase> {};

TEST_P(GuestTimerRing, AHundredSignalsThroughABufferOfFive) {
  const TimerRingCase& c = GetParam();
  Rig rig(Guest("timer_ring"));
  Player& p = rig.p();
  // The first tick copies the data image in, runs the set-up and waits for the first
  // signal: ack_as_read is set after it, before it is first read.
  rig.Ticks(1);
  ASSERT_TRUE(p.svc.ResumePending);
  p.cpu.DataMemory.bytes.at(0) = static_cast<uint8_t>(c.ackAsRead);
  rig.Ticks(600);
  ASSERT_FALSE(p.Ended());
  EXPECT_EQ(Dword(p, 4), c.received);
  EXPECT_EQ(Dword(p, 8), 0u);  // signals out of order
  EXPECT_EQ(Dword(p, 12), c.rewinds);
  // The guest has acknowledged all it read and waits; no timer is left to wake it.
  EXPECT_EQ(p.svc.SignalBuffer.Pending, 0);
  EXPECT_FALSE(p.svc.TimerArmed);
  EXPECT_NE(p.svc.WaitMode, 0);
}

INSTANTIATE_TEST_SUITE_P(Acknowledging, GuestTimerRing,
                         ::testing::Values(TimerRingCase{"AsRead", 1, 100, 19},
                                           TimerRingCase{"OnlyAtTheEndMark", 0, 4, 0}),
                         [](const ::testing::TestParamInfo<TimerRingCase>& info) { return info.param.name; });

// Runs zavik-run on an image and returns its exit status.
int RunPlayer(const std::string& args) {
  const int status = std::system((std::string(ZAVIK_RUN) + " " + args + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GuestRandom, SameValuesAtEveryStart) {
  const std::string out = TempDir("out");
  for (const char* name : {"a", "b"})
    ASSERT_EQ(RunPlayer("--ticks 3 --memory " + out + "/" + name + ".mem " + Guest("random")), 3);
  const std::string a = Bytes(out + "/a.mem");
  const std::string b = Bytes(out + "/b.mem");
  ASSERT_GE(a.size(), 32u);
  EXPECT_EQ(a, b);
  EXPECT_NE(Dword(a, 16), Dword(a, 28));
  EXPECT_NE(Dword(a, 16), 0u);
}

TEST(GuestTimerTone, ThroughZavikRunLeavesNoTemporaryFile) {
  const std::string temp = TempDir("temp");
  ScopedEnv env;
  env.Set("TEMP", temp);
  EXPECT_EQ(RunPlayer("--ticks 200 " + Guest("timer_tone")), 0);
  EXPECT_TRUE(fs::is_empty(temp));
  // Ended by the tick limit during the tone, without the clean-up: the tone file stays.
  EXPECT_EQ(RunPlayer("--ticks 40 --keep-temp " + Guest("timer_tone")), 3);
  ASSERT_FALSE(fs::is_empty(temp));
  EXPECT_EQ(fs::file_size(fs::directory_iterator(temp)->path()), 3244u);
}

}  // namespace
}  // namespace zavik::test
