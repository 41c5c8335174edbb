// Save states in a player: a loaded state goes on exactly as the run it was taken from; a
// state that is not of this image, or damaged, is refused and changes nothing; module files
// that have gone or changed are told.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include "session/snapshot.h"
#include "support/testkit.h"

namespace fs = std::filesystem;

namespace zavik {
namespace {

// The keeper guest copied into a folder of its own, beside the module file it attaches.
struct Folder {
  // Must stay the first member: the two paths below are built from it, and members are initialised
  // in the order they are declared.
  std::string dir = test::TempDir("app");
  std::string image = dir + "/keeper.bin";
  std::string module = dir + "/MODULE.DAT";
  Folder() {
    fs::copy_file(test::Guest("keeper"), image);
    std::ofstream(module, std::ios::binary) << "sixteen bytes...and more";
  }
};

// The second value is a fixed 0 and the first is the rig's virtual time, so the clock handed to a
// save depends on the run alone and two saves can be compared byte for byte.
HostClock ClockOf(const test::Rig& rig) { return {rig.host.virtualSeconds, 0}; }

std::vector<uint8_t> Save(const test::Rig& rig) { return SaveState(*rig.player, ClockOf(rig)); }

// Loads into the rig, and goes on from the state's clock.
LoadNotes Load(test::Rig& rig, const std::vector<uint8_t>& bytes) {
  HostClock clock;
  LoadNotes notes;
  std::string error;
  // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
  // value; after a failure the caller goes on with whatever notes there are.
  EXPECT_TRUE(LoadState(*rig.player, bytes.data(), bytes.size(), clock, notes, error)) << error;
  rig.host.virtualSeconds = clock.timeOfDay;
  return notes;
}

std::vector<Rgb> Pixels(Player& p, int slot) {
  std::vector<Rgb> out;
  const WindowSlot& w = p.disp.WindowTable[slot];
  // A slot without a window gives no pixels, so two players that both lack the window compare as
  // equal.
  if (!w.form) return out;
  Surface& s = w.form->Scr();
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) out.push_back(s.GetPixel(x, y));
  return out;
}

// Compares memory, registers, instruction pointer and count, the log, a console flag and the first
// window's pixels. The instruction count catches runs that reach the same memory by a different
// amount of work.
void ExpectSameRun(Player& a, Player& b) {
  EXPECT_EQ(a.cpu.DataMemory.bytes, b.cpu.DataMemory.bytes);
  EXPECT_EQ(a.cpu.Regs, b.cpu.Regs);
  EXPECT_EQ(a.cpu.EIP, b.cpu.EIP);
  EXPECT_EQ(a.cpu.InstrCount, b.cpu.InstrCount);
  EXPECT_EQ(a.con.Log.Text(), b.con.Log.Text());
  EXPECT_EQ(a.con.Check1, b.con.Check1);
  EXPECT_EQ(Pixels(a, 0), Pixels(b, 0));
}

TEST(SaveState, ALoadedStateGoesOnAsTheRunItWasTakenFrom) {
  Folder f;
  test::Rig straight(f.image);
  straight.Ticks(20);  // the timer (one second) has not fired yet
  const std::vector<uint8_t> state = Save(straight);
  straight.Ticks(80);

  test::Rig loaded(f.image);
  // These ticks give the player a past of its own, which the load has to replace in full: both
  // runs then stand at 20 + 80 ticks, not 103.
  loaded.Ticks(3);
  Load(loaded, state);
  loaded.Ticks(80);

  ExpectSameRun(straight.p(), loaded.p());
  // Guards the comparison above: two runs in which nothing had happened would be equal as well.
  EXPECT_GT(loaded.p().cpu.DataMemory.bytes[0], 0) << "the timer fired and the count ran";
  EXPECT_TRUE(loaded.host.soundLooping) << "the tone sounds again";
  // The path is the loading player's own tone file, which must also exist on the disk after the
  // load.
  EXPECT_EQ(loaded.host.played.back(), loaded.p().sh.ToneFilePath);
  EXPECT_TRUE(fs::exists(loaded.p().sh.ToneFilePath));
}

TEST(SaveState, AStateSavedAgainAfterLoadingIsTheSameFile) {
  Folder f;
  test::Rig a(f.image);
  a.Ticks(70);
  const std::vector<uint8_t> state = Save(a);
  test::Rig b(f.image);
  Load(b, state);
  // Byte equality covers whatever a state holds, including parts that ExpectSameRun doesn't look
  // at.
  EXPECT_EQ(Save(b), state);
}

TEST(SaveState, TheLogComesBackEntryByEntryWithWhatGaveWayToItsCeiling) {
  Folder f;
  test::Rig a(f.image);
  a.Ticks(5);
  Log& log = a.p().con.Log;
  // One entry of each of three kinds, plain text over two lines, a comparison and flags, so that
  // each kind has to survive the round trip.
  log.Prepend("two lines\r\nof text");
  log.PrependComparison(1, 2, 0xFFFFFFFF);
  log.PrependFlags(0x8C7, 0x40, 12345);
  // Sets the count of dropped entries directly, without filling the log up to its ceiling.
  log.RestoreDropped(7);
  const std::vector<uint8_t> state = Save(a);
  test::Rig b(f.image);
  Load(b, state);
  EXPECT_EQ(b.LogText(), a.LogText());
  EXPECT_EQ(b.p().con.Log.DroppedEntries(), 7u);
  EXPECT_EQ(b.p().con.Log.KeptLineCount(), a.p().con.Log.KeptLineCount());
}

TEST(SaveState, LeavingTheLogOutKeepsTheLogOfTheRunningPlayer) {
  Folder f;
  test::Rig a(f.image);
  a.Ticks(5);
  a.p().con.Log.Prepend("in the saved run");
  const std::vector<uint8_t> state = SaveState(a.p(), ClockOf(a), {.withLog = false});
  test::Rig b(f.image);
  b.p().con.Log.Prepend("in the loading run");
  Load(b, state);
  // Only the loading player's line is left, with the line end that the log adds; the saved run's
  // line must not appear.
  EXPECT_EQ(b.LogText(), "in the loading run\r\n");
}

// Every way a file can fail to be a state of this image.
struct Refusal {
  std::string name;
  // Makes the bytes to refuse, from a good state of this image or from a state of another image.
  std::function<std::vector<uint8_t>(const std::vector<uint8_t>& good, const std::vector<uint8_t>& other)> make;
  // Need only be contained in the message, so a case can give the part that tells it from the
  // others.
  std::string error;
};

// A good state with its header's lengths set (the payload of `packed` zero bytes in place
// of its own when `packed` is given), and its check sum made again: only the lengths are
// wrong.
std::vector<uint8_t> WithLengths(const std::vector<uint8_t>& good, uint64_t raw, std::optional<size_t> packed = {}) {
  // Offsets of the header's fields: the unpacked length at 48, the packed length at 56, and the
  // payload from 64 on.
  constexpr size_t RawAt = 8 + 4 + 4 + 32, PackedAt = RawAt + 8, PayloadAt = PackedAt + 8;
  // Leaves off the last four bytes, the old check sum; a new one is appended at the end.
  std::vector<uint8_t> v(good.begin(), good.end() - 4);
  if (packed) {
    // Cut back to the header first, so that the second resize fills the whole payload with zeros
    // and keeps no byte of the old one.
    v.resize(PayloadAt);
    v.resize(PayloadAt + *packed, 0);
  }
  const uint64_t packedLength = v.size() - PayloadAt;
  // Lengths are stored low byte first: 8 GiB is 0x200000000, so the byte at RawAt + 4 becomes 2
  // and the other seven 0.
  for (int i = 0; i < 8; ++i) {
    v[RawAt + i] = static_cast<uint8_t>(raw >> (8 * i));
    v[PackedAt + i] = static_cast<uint8_t>(packedLength >> (8 * i));
  }
  // CRC-32 bit by bit, in its reflected form. `0u - (crc & 1)` is all ones when the low bit is set
  // and 0 otherwise, so the polynomial is applied only for a set bit.
  uint32_t crc = 0xFFFFFFFF;
  for (const uint8_t b : v) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc = ~crc;
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return v;
}

// The two length cases aim at different limits. The first claims 8 GiB over the good state's own
// payload; the second claims 2 GiB over 2 MiB of zeros, 1024 to 1, and expects the message about
// this image's limit instead.
std::vector<Refusal> Refusals() {
  return {
      {"AnotherImage", [](const auto&, const auto& other) { return other; }, "the state belongs to another image"},
      {"Empty", [](const auto&, const auto&) { return std::vector<uint8_t>{}; }, "not a state file"},
      {"Text", [](const auto&, const auto&) { return std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\n', 0, 0, 0}; },
       "not a state file"},
      {"TruncatedInTheHeader", [](const auto& good, const auto&) { return std::vector<uint8_t>(good.begin(), good.begin() + 30); },
       "truncated"},
      {"TruncatedInThePayload",
       [](const auto& good, const auto&) { return std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2); },
       "truncated"},
      {"WithoutItsCheckSum",
       [](const auto& good, const auto&) { return std::vector<uint8_t>(good.begin(), good.end() - 4); }, "truncated"},
      {"WithBytesAfterIt",
       [](const auto& good, const auto&) {
         auto v = good;
         v.push_back(0);
         return v;
       },
       "damaged"},
      {"OfAnotherVersion",
       [](const auto& good, const auto&) {
         auto v = good;
         // The version follows the 8-byte magic, low byte first. The check sum isn't made again,
         // so the message expected here requires the version to be reported ahead of a wrong sum.
         v[8] = 9;
         return v;
       },
       "version 9"},
      // Refused by the header alone, before anything is inflated or allocated.
      {"ClaimingMoreThanItsBytesInflateTo",
       [](const auto& good, const auto&) { return WithLengths(good, uint64_t{8} << 30); },
       "its header gives a payload of 8589934592 bytes, more than its"},
      {"ClaimingMoreThanAStateOfThisImageHolds",
       [](const auto& good, const auto&) { return WithLengths(good, uint64_t{2} << 30, size_t{2} << 20); },
       "its header gives a payload of 2147483648 bytes; a state of this image holds at most"},
  };
}

// Printed by its name (the test's name and listing show no bytes).
void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

class RefusedState : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedState, IsRefusedWithAMessageAndChangesNothing) {
  Folder f;
  test::Rig a(f.image);
  a.Ticks(60);
  const std::vector<uint8_t> good = Save(a);
  test::Rig other(test::Guest("other"));
  other.Ticks(2);
  const std::vector<uint8_t> otherState = Save(other);

  test::Rig b(f.image);
  // Seven ticks against the 60 of the good state: anything a refused load had already written
  // would show in the second save.
  b.Ticks(7);
  const std::vector<uint8_t> before = Save(b);
  const std::vector<uint8_t> bad = GetParam().make(good, otherState);
  // Values no run gives, so that a clock written by a refused load is noticed.
  HostClock clock{-1, -1};
  LoadNotes notes;
  std::string error;
  EXPECT_FALSE(LoadState(b.p(), bad.data(), bad.size(), clock, notes, error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  EXPECT_EQ(clock.timeOfDay, -1);
  EXPECT_EQ(Save(b), before);
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedState, ::testing::ValuesIn(Refusals()),
                         [](const auto& info) { return info.param.name; });

TEST(SaveState, AnyFlippedByteIsRefusedAndChangesNothing) {
  Folder f;
  test::Rig a(f.image);
  a.Ticks(60);
  const std::vector<uint8_t> good = Save(a);
  test::Rig b(f.image);
  b.Ticks(7);
  const std::vector<uint8_t> before = Save(b);
  for (size_t at = 0; at < good.size(); ++at) {
    std::vector<uint8_t> bad = good;
    // Flips one bit in each byte in turn, from the magic through the payload to the check sum
    // itself.
    bad[at] ^= 0x10;
    HostClock clock;
    LoadNotes notes;
    std::string error;
    // Stops at the first state that loads, since the player would no longer be the one that
    // `before` was taken from.
    ASSERT_FALSE(LoadState(b.p(), bad.data(), bad.size(), clock, notes, error)) << "byte " << at;
    ASSERT_FALSE(error.empty());
  }
  EXPECT_EQ(Save(b), before);
}

TEST(SaveState, AModuleFileThatHasGoneOrChangedIsToldAndTheStateStillLoads) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
    const char* note;
  };
  const Case cases[] = {
      {"unchanged", [](const std::string&) {}, nullptr},
      {"changed", [](const std::string& path) { std::ofstream(path, std::ios::binary) << "other bytes"; }, "has changed"},
      {"missing", [](const std::string& path) { fs::remove(path); }, "is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, as the change spoils the module file for the next one.
    Folder f;
    test::Rig a(f.image);
    a.Ticks(60);
    const std::vector<uint8_t> state = Save(a);
    // Comes after the save and before the second player exists, so the state still describes the
    // old file while the loading player finds the new situation.
    c.change(f.module);
    test::Rig b(f.image);
    const LoadNotes notes = Load(b, state);
    // No note text means that the load must have nothing to tell.
    if (!c.note) {
      EXPECT_TRUE(notes.notes.empty());
      continue;
    }
    ASSERT_EQ(notes.notes.size(), 1u);
    EXPECT_NE(notes.notes[0].find(c.note), std::string::npos) << notes.notes[0];
    EXPECT_NE(notes.notes[0].find("MODULE.DAT"), std::string::npos);
    EXPECT_EQ(b.p().con.Log.Line(0), notes.notes[0]);
    // Memory comes from the state, whatever has become of the file.
    EXPECT_EQ(b.p().cpu.DataMemory.bytes, a.p().cpu.DataMemory.bytes);
  }
}

}  // namespace
}  // namespace zavik
