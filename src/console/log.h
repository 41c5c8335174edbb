// The console log: newest entry first, every line ended by CR LF.
//
// Entries are kept compactly in fixed-size chunks, so growing never copies what is
// there: a comparison trace as its operands and flags, other entries as their text, each
// line one 16-byte record. The text of a line is made when it is shown or written.
// Prepending is O(1).
//
// The log has a memory ceiling. Beyond it the oldest entries give way, and one line at
// the bottom says how many did; below it the log is exactly what was prepended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/log_chunks.h"

namespace zavik {

class Archive;

// How an entry is kept.
enum class LogKind : uint8_t {
  Text,        // any text; it may hold several lines
  Comparison,  // "CMP " H8(a) "," H8(b) "→" H8(result)
  Flags,       // "EFL: 3" H3(flags) "(CF:..)" " at " H8(list) " IPS:" count
};

// One entry as kept, for saving a log and restoring it (see ForEachEntry and Restore).
struct LogEntry {
  LogKind kind = LogKind::Text;
  std::string text;  // Text: its lines, separated by CR LF
  // Comparison: a, b, result. Flags: a = the flags (EFLAGS AND 0x8C7), b = the LIST
  // address, result = the instruction count.
  uint32_t a = 0, b = 0, result = 0;

  // Its kind (a byte), its text and the three numbers.
  void Serialize(Archive& ar);
};

class Log {
 public:
  // 64 MiB: two million traced comparisons (four million lines, half a minute of a guest
  // comparing at full pace) or about a million lines of text. That is far more than anyone
  // reads back, a small part of a desktop machine's memory, and as many rows as the
  // desktop's view lays out without slowing the guest.
  static constexpr size_t DefaultCeilingBytes = size_t{64} << 20;

  explicit Log(size_t ceilingBytes = DefaultCeilingBytes) : ceiling_(ceilingBytes) {}
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Puts an entry in front of the log. An entry may hold several lines separated by
  // CR LF (or LF); the entry is followed by a line break.
  void Prepend(std::string_view entry);
  // The two entries of the comparison trace, kept as numbers.
  void PrependComparison(uint32_t a, uint32_t b, uint32_t result);
  void PrependFlags(uint32_t eflags, uint32_t list, int32_t count);
  void Clear();

  // Number of display lines, and line `row` counted from the top (row 0 is the newest).
  // When entries were dropped, the last line is the note that says how many.
  size_t LineCount() const { return records_.Size() + (dropped_ > 0 ? 1 : 0); }
  std::string Line(size_t row) const;
  // The whole text as shown: every line followed by CR LF, newest first. O(size).
  std::string Text() const;
  // True when the log has held no entry since it was last emptied.
  bool Empty() const { return LineCount() == 0; }

  // Lines of the entries kept (the note left out), and the entries dropped so far.
  size_t KeptLineCount() const { return records_.Size(); }
  uint64_t DroppedEntries() const { return dropped_; }
  // The note shown below the kept lines once entries were dropped.
  std::string DropNote() const;
  // Memory taken by the kept entries, and the ceiling it stays within.
  size_t MemoryBytes() const { return records_.Bytes() + text_.Bytes(); }
  size_t CeilingBytes() const { return ceiling_; }

  // Every kept entry, oldest first; Restore of each in that order, after
  // RestoreDropped, rebuilds the same log.
  void ForEachEntry(const std::function<void(const LogEntry&)>& visit) const;
  void Restore(const LogEntry& entry);
  void RestoreDropped(uint64_t entries) { dropped_ = entries; }
  // Entries kept (a text of several lines is one).
  size_t EntryCount() const;

  // The saved log: the entries dropped so far, then every kept entry, oldest first.
  // Reading empties the log first and restores each entry as Restore does.
  void Serialize(Archive& ar);

  // Tells a view what changed: `added` lines were put on top, `removed` lines gave way at
  // the bottom, or the log was emptied.
  std::function<void(size_t added)> onPrepend;
  std::function<void(size_t removed)> onDrop;
  std::function<void()> onClear;

 private:
  // A line as kept. Text lines: a and b are the low and high words of its position in
  // text_, c its length. `top` marks an entry's first line, which is kept last.
  struct Record {
    LogKind kind;
    uint8_t top;
    uint16_t flags;
    uint32_t a, b, c;
  };
  static constexpr size_t RecordsPerChunk = 4096;

  void PushText(std::string_view line, bool top);
  void AppendLine(const Record& r, std::string& out) const;
  void Added(size_t lines);
  void KeepWithinCeiling();
  void DropOldestEntry();

  ChunkedSequence<Record, RecordsPerChunk> records_;  // oldest line first
  TextChunks text_;
  uint64_t dropped_ = 0;
  size_t ceiling_;
};

}  // namespace zavik
