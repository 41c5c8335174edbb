// The log's storage: what is kept reads back exactly, across chunk boundaries and long
// lines; the memory ceiling drops whole oldest entries and says how many; a log saved
// entry by entry restores to the same text.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/format.h"
#include "console/log.h"
#include "console/log_chunks.h"

namespace zavik {
namespace {

// The log's text as it must read: the entries' lines, newest entry first.
struct Reference {
  std::vector<std::string> lines;  // oldest line first
  void Prepend(const std::string& entry) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
      const size_t nl = entry.find('\n', start);
      std::string line = entry.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      parts.push_back(line);
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    lines.insert(lines.end(), parts.rbegin(), parts.rend());
  }
  std::string Text() const {
    std::string out;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) out += *it + "\r\n";
    return out;
  }
};

std::string ComparisonText(uint32_t a, uint32_t b, uint32_t r) {
  return "CMP " + Hex(a, 8) + "," + Hex(b, 8) + "\u2192" + Hex(r, 8);
}

std::string FlagsText(uint32_t eflags, uint32_t list, int32_t count) {
  auto bit = [&](uint32_t mask) { return (eflags & mask) ? "1" : "0"; };
  return "EFL: 3" + Hex(eflags & 0xF08C7, 3) + "(CF:" + bit(0x1) + ",ZF:" + bit(0x40) + ",SF:" + bit(0x80) +
         ",OF:" + bit(0x800) + ") at " + Hex(list, 8) + " IPS:" + std::to_string(count);
}

// Entries of every form: text of one and of several lines, with CR LF or LF, empty lines
// and lines that end in a CR of their own, long lines that span text chunks, multi-byte
// text, and the two lines of the comparison trace.
void PrependMixed(Log& log, Reference& ref, std::mt19937& rng, int entries) {
  for (int i = 0; i < entries; ++i) {
    const uint32_t x = rng();
    switch (x % 9) {
      case 0: {
        const uint32_t a = rng(), b = rng();
        log.PrependComparison(a, b, a - b);
        ref.Prepend(ComparisonText(a, b, a - b));
        break;
      }
      case 1: {
        const uint32_t eflags = rng(), list = rng();
        const auto count = static_cast<int32_t>(rng());
        log.PrependFlags(eflags, list, count);
        ref.Prepend(FlagsText(eflags, list, count));
        break;
      }
      case 2: {
        const size_t length = (x >> 8) % 50 == 0 ? 70000 + x % 130000 : x % 300;  // a few span chunks
        const std::string entry(length, static_cast<char>('a' + x % 26));
        log.Prepend(entry);
        ref.Prepend(entry);
        break;
      }
      default: {
        static const char* const forms[] = {"",         "one line",           "two\r\nlines",   "lf\nonly",
                                            "\r\nafter", "ends in CR\r\r\nx", "trail\r\n",      "\u2192 \u3042\u3044",
                                            "a\rb"};
        const std::string entry = std::string(forms[x % 9]) + std::to_string(i);
        log.Prepend(entry);
        ref.Prepend(entry);
        break;
      }
    }
  }
}

TEST(LogStorage, ReadsBackEveryFormExactly) {
  std::mt19937 rng(7);
  Log log;
  Reference ref;
  size_t announced = 0;
  log.onPrepend = [&](size_t n) { announced += n; };
  PrependMixed(log, ref, rng, 20000);
  ASSERT_EQ(log.LineCount(), ref.lines.size());
  EXPECT_EQ(announced, ref.lines.size());
  EXPECT_EQ(log.Text(), ref.Text());
  for (size_t row : {size_t{0}, size_t{1}, ref.lines.size() / 2, ref.lines.size() - 1})
    EXPECT_EQ(log.Line(row), ref.lines[ref.lines.size() - 1 - row]) << row;
  EXPECT_EQ(log.DroppedEntries(), 0u);
}

TEST(LogStorage, ComparisonLinesAreTheTraceText) {
  struct Case {
    uint32_t eflags, list;
    int32_t count;
  } cases[] = {
      {0x7283, 0x000011EC, 1000},          // CF and SF
      {0xFFFFFFFF, 0xFFFFFFB8, -1},        // every flag, LIST below 0, a count past 2^31
      {0x0, 0x0, 0},                       //
      {0x7A42, 0x12345678, 2147483647},    // ZF and OF
  };
  for (const Case& c : cases) {
    std::string line;
    AppendFlagsLine(line, c.eflags & 0x8C7, c.list, c.count);
    EXPECT_EQ(line, FlagsText(c.eflags, c.list, c.count));
  }
  std::string line;
  AppendComparisonLine(line, 0x80, 0x01, 0x7F);
  EXPECT_EQ(line, "CMP 00000080,00000001\u21920000007F");
}

TEST(LogStorage, DroppingTakesWholeOldestEntriesAndSaysHowMany) {
  struct Case {
    const char* name;
    std::string entry;  // prepended over and over
    size_t lines;       // of one entry
  } cases[] = {
      {"register dumps", "STEP : \r\nEAX:00000000\r\nESP:00000000\r\nCS:0007\r\nEFLAGS:007202\r\nEIP:00000048", 6},
      {"one-line entries", "SendSignal:00000041", 1},
      {"long lines", std::string(100000, 'x'), 1},
  };
  constexpr size_t Ceiling = 1 << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log log(Ceiling);
    size_t removed = 0;
    log.onDrop = [&](size_t n) { removed += n; };
    const int total = 200000 / static_cast<int>(c.lines) / (c.entry.size() > 1000 ? 100 : 1);
    for (int i = 0; i < total; ++i) log.Prepend(c.entry);
    EXPECT_LE(log.MemoryBytes(), Ceiling);
    ASSERT_GT(log.DroppedEntries(), 0u);
    EXPECT_EQ(log.KeptLineCount() % c.lines, 0u);
    EXPECT_EQ(log.KeptLineCount() / c.lines + log.DroppedEntries(), static_cast<size_t>(total));
    EXPECT_EQ(removed, log.DroppedEntries() * c.lines);
    EXPECT_EQ(log.LineCount(), log.KeptLineCount() + 1);
    EXPECT_EQ(log.Line(log.LineCount() - 1), log.DropNote());
    EXPECT_NE(log.DropNote().find(std::to_string(log.DroppedEntries()) + " older entries dropped"), std::string::npos);
    EXPECT_EQ(log.Line(0), c.entry.substr(0, c.entry.find('\r')));
  }
}

TEST(LogStorage, TheCeilingKeepsTheNewestEntriesExactly) {
  std::mt19937 rng(11);
  Log log(2 << 20);
  Reference ref;
  PrependMixed(log, ref, rng, 30000);
  ASSERT_GT(log.DroppedEntries(), 0u);
  const std::string text = log.Text();
  const std::string note = log.DropNote() + "\r\n";
  ASSERT_GE(text.size(), note.size());
  EXPECT_EQ(text.substr(text.size() - note.size()), note);
  // Everything above the note is the newest part of the full log, cut at a line break.
  const std::string full = ref.Text();
  const std::string kept = text.substr(0, text.size() - note.size());
  EXPECT_EQ(full.substr(0, kept.size()), kept);
  EXPECT_EQ(full.substr(kept.size() - 2, 2), "\r\n");
}

// At the ceiling the log gives chunks up and needs new ones all the time: the ones given
// up are taken again, so that it allocates nothing once full.
TEST(LogStorage, AChunkGivenUpIsTakenAgain) {
  ChunkedSequence<uint32_t, 4> items;
  for (uint32_t i = 0; i < 8; ++i) items.PushBack(i);
  const uint32_t* first = &items[0];
  items.DropFront(4);
  // An allocation of the chunk's size in between: handed back to malloc, the chunk would be
  // what this one gets.
  const auto other = std::make_unique<uint32_t[]>(4);
  for (uint32_t i = 8; i < 12; ++i) items.PushBack(i);
  EXPECT_EQ(&items[4], first);
  EXPECT_NE(other.get(), first);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(items[i], i + 4);

  TextChunks text;
  const std::string a(TextChunks::ChunkBytes, 'a');
  text.Append(a);
  const uint64_t b = text.Append(std::string(TextChunks::ChunkBytes, 'b'));
  text.ReleaseBefore(b);
  const uint64_t c = text.Append(std::string(10, 'c'));
  std::string out;
  text.Read(b + TextChunks::ChunkBytes - 2, 12, out);
  EXPECT_EQ(out, "bb" + std::string(10, 'c'));
  EXPECT_EQ(c, 2 * TextChunks::ChunkBytes);
  EXPECT_EQ(text.Bytes(), 2 * TextChunks::ChunkBytes);
}

TEST(LogStorage, AnEntryLargerThanTheCeilingIsStillShown) {
  Log log(64 << 10);
  log.Prepend("older");
  log.Prepend(std::string(300000, 'y'));
  EXPECT_EQ(log.DroppedEntries(), 1u);
  EXPECT_EQ(log.KeptLineCount(), 1u);
  EXPECT_EQ(log.Line(0).size(), 300000u);
  log.Prepend("next");
  EXPECT_EQ(log.Line(0), "next");
  EXPECT_EQ(log.DroppedEntries(), 2u);
}

TEST(LogStorage, EmptyingForgetsTheDroppedEntries) {
  Log log(64 << 10);
  for (int i = 0; i < 20000; ++i) log.PrependComparison(i, i, 0);
  ASSERT_GT(log.DroppedEntries(), 0u);
  log.Clear();
  EXPECT_TRUE(log.Empty());
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(log.MemoryBytes(), 0u);
  log.Prepend("fresh");
  EXPECT_EQ(log.Text(), "fresh\r\n");
}

TEST(LogStorage, SavedEntryByEntryItRestoresToTheSameText) {
  std::mt19937 rng(3);
  Log log(4 << 20);
  Reference ref;
  PrependMixed(log, ref, rng, 40000);
  ASSERT_GT(log.DroppedEntries(), 0u);
  std::vector<LogEntry> saved;
  log.ForEachEntry([&](const LogEntry& e) { saved.push_back(e); });
  Log restored(4 << 20);
  restored.RestoreDropped(log.DroppedEntries());
  for (const LogEntry& e : saved) restored.Restore(e);
  EXPECT_EQ(restored.Text(), log.Text());
  EXPECT_EQ(restored.KeptLineCount(), log.KeptLineCount());
}

// Some 16 bytes a comparison line, against 80 and more as text in a string of its own.
TEST(LogStorage, AComparisonLineTakesSixteenBytes) {
  Log log;
  for (int i = 0; i < 1000000; ++i) log.PrependComparison(i, 2 * i, -i);
  EXPECT_LE(log.MemoryBytes(), 1000000u * 16 + 65536);
}

}  // namespace
}  // namespace zavik
