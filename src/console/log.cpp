/*
 * Keeps the log as records, oldest line first, and makes the text only when it is read. Text lines
 * put their characters in text_ and hold the position; trace lines hold just their numbers. Each
 * addition ends in Added, which tells the view and then enforces the memory ceiling by dropping
 * whole entries from the front. Display walks the records from the back, so the newest comes out
 * on top. Saving goes through ForEachEntry and loading through Restore, which must mirror each
 * other's use of the LogEntry fields.
 */
#include "console/log.h"

#include <vector>

#include "console/format.h"
#include "core/archive.h"

namespace zavik {

namespace {

constexpr uint32_t Low(uint64_t v) { return static_cast<uint32_t>(v); }
constexpr uint32_t High(uint64_t v) { return static_cast<uint32_t>(v >> 32); }
constexpr uint64_t Join(uint32_t low, uint32_t high) { return (uint64_t{high} << 32) | low; }

// The bits of EFLAGS the flags line shows: CF, bit 1, PF, ZF, SF and OF.
constexpr uint32_t ShownFlags = 0x8C7;

// Bounds on a saved log, checked before its entries are taken.
constexpr size_t MaxSavedEntries = size_t{1} << 24;
constexpr size_t MaxSavedEntryText = size_t{16} << 20;
// The smallest saved entry is 17 bytes, so 170 remaining bytes admit a count of at most 10.
constexpr size_t SavedEntryBytesAtLeast = 1 + 4 + 12;  // kind, text length, three numbers

}  // namespace

void Log::PushText(std::string_view line, bool top) {
  // The text goes in first because the record needs its position, split into two 32-bit words. An
  // empty line stores no characters and has length 0.
  const uint64_t at = text_.Append(line);
  records_.PushBack({LogKind::Text, static_cast<uint8_t>(top), 0, Low(at), High(at),
                     static_cast<uint32_t>(line.size())});
}

void Log::Prepend(std::string_view entry) {
  // The lines are kept bottom line first, so that the entry's first line ends up on top.
  size_t end = entry.size();
  size_t lines = 0;
  for (;;) {
    // Searches backwards from the end: "a\r\nb" stores "b" first, then "a" with the top mark. The
    // test for end == 0 keeps end - 1 from wrapping when the entry is empty or starts with a line
    // break; either way an empty line is stored as the top.
    const size_t nl = end == 0 ? entry.npos : entry.rfind('\n', end - 1);
    const size_t start = nl == entry.npos ? 0 : nl + 1;
    std::string_view line = entry.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    PushText(line, nl == entry.npos);
    ++lines;
    if (nl == entry.npos) break;
    end = nl;
  }
  Added(lines);
}

void Log::PrependComparison(uint32_t a, uint32_t b, uint32_t result) {
  records_.PushBack({LogKind::Comparison, 1, 0, a, b, result});
  Added(1);
}

void Log::PrependFlags(uint32_t eflags, uint32_t list, int32_t count) {
  // Masking to 0x8C7 makes the flags fit the record's 16-bit field.
  records_.PushBack({LogKind::Flags, 1, static_cast<uint16_t>(eflags & ShownFlags), list,
                     static_cast<uint32_t>(count), 0});
  Added(1);
}

void Log::Added(size_t lines) {
  // The view hears of the new lines before onDrop can report removed ones, so its count follows
  // the log's in order.
  if (onPrepend) onPrepend(lines);
  if (MemoryBytes() > ceiling_) KeepWithinCeiling();
}

void Log::Clear() {
  records_.Clear();
  text_.Clear();
  dropped_ = 0;
  if (onClear) onClear();
}

// Drops the oldest entries until a thirty-second of the ceiling is free again, so that
// entries give way in batches rather than with every new one. The newest entry stays.
void Log::KeepWithinCeiling() {
  const size_t before = records_.Size();
  // With the default 64 MiB ceiling this is 62 MiB. MemoryBytes counts whole chunks, so it falls
  // only when a chunk empties, and many entries may go before the loop ends.
  const size_t target = ceiling_ - ceiling_ / 32;
  while (MemoryBytes() > target) {
    const size_t kept = records_.Size();
    DropOldestEntry();
    // An unchanged size means only the newest entry is left; without this exit the loop would
    // never end if that entry alone exceeds the target.
    if (records_.Size() == kept) break;
  }
  // The callback gets lines, whereas dropped_ counts entries.
  if (records_.Size() != before && onDrop) onDrop(before - records_.Size());
}

void Log::DropOldestEntry() {
  size_t last = 0;  // the entry's top line, kept last of its lines
  while (last < records_.Size() && !records_[last].top) ++last;
  if (last + 1 >= records_.Size()) return;  // the newest entry
  // Text positions only grow, so the entry's last text record gives the end of its text. It has to
  // be worked out before DropFront forgets the records. Trace entries leave it 0 and release
  // nothing.
  uint64_t textEnd = 0;
  for (size_t i = 0; i <= last; ++i) {
    const Record& r = records_[i];
    if (r.kind == LogKind::Text) textEnd = Join(r.a, r.b) + r.c;
  }
  records_.DropFront(last + 1);
  if (textEnd > 0) text_.ReleaseBefore(textEnd);
  ++dropped_;
}

void Log::AppendLine(const Record& r, std::string& out) const {
  switch (r.kind) {
    case LogKind::Text:
      text_.Read(Join(r.a, r.b), r.c, out);
      break;
    case LogKind::Comparison:
      AppendComparisonLine(out, r.a, r.b, r.c);
      break;
    case LogKind::Flags:
      AppendFlagsLine(out, r.flags, r.a, static_cast<int32_t>(r.b));
      break;
  }
}

std::string Log::DropNote() const {
  return "Log: " + std::to_string(dropped_) + " older entries dropped (memory ceiling " +
         std::to_string(ceiling_ >> 20) + " MiB)";
}

std::string Log::Line(size_t row) const {
  // The note sits at the row just after the kept lines, so callers keep row below LineCount().
  if (row >= records_.Size()) return DropNote();
  std::string out;
  AppendLine(records_[records_.Size() - 1 - row], out);
  return out;
}

std::string Log::Text() const {
  std::string out;
  // 48 bytes a line is only a starting capacity; the string still grows if lines are longer.
  out.reserve(records_.Size() * 48);
  for (size_t i = records_.Size(); i-- > 0;) {
    AppendLine(records_[i], out);
    out += "\r\n";
  }
  if (dropped_ > 0) out += DropNote() + "\r\n";
  return out;
}

// An entry's records run from first up to the one marked top. One LogEntry is reused for each
// visit, so a visitor that wants to keep it must copy it.
void Log::ForEachEntry(const std::function<void(const LogEntry&)>& visit) const {
  LogEntry entry;
  size_t first = 0;  // the entry's bottom line
  for (size_t i = 0; i < records_.Size(); ++i) {
    const Record& r = records_[i];
    if (!r.top) continue;
    entry.kind = r.kind;
    entry.text.clear();
    entry.a = entry.b = entry.result = 0;
    if (r.kind == LogKind::Text) {
      // Walks from the top line down to the bottom one, putting an LF between lines but none after
      // the last.
      for (size_t j = i + 1; j-- > first;) {
        AppendLine(records_[j], entry.text);
        if (j > first) entry.text += '\n';
      }
    } else {
      // A flags record has its flags in a field of their own, so its numbers shift by one place
      // here; Restore shifts them back.
      entry.a = r.kind == LogKind::Flags ? r.flags : r.a;
      entry.b = r.kind == LogKind::Flags ? r.a : r.b;
      entry.result = r.kind == LogKind::Flags ? r.b : r.c;
    }
    visit(entry);
    first = i + 1;
  }
}

void Log::Restore(const LogEntry& entry) {
  switch (entry.kind) {
    case LogKind::Text: {
      // The lines as kept, separated by LF alone: a line may end in CR.
      std::vector<std::string_view> lines;
      std::string_view rest = entry.text;
      for (size_t nl; (nl = rest.find('\n')) != rest.npos; rest.remove_prefix(nl + 1)) lines.push_back(rest.substr(0, nl));
      // The piece after the last LF is a line even when empty, so an empty text restores as one
      // empty line. Prepend is not used because it would strip a line's final CR.
      lines.push_back(rest);
      for (size_t i = lines.size(); i-- > 0;) PushText(lines[i], i == 0);
      Added(lines.size());
      break;
    }
    case LogKind::Comparison:
      PrependComparison(entry.a, entry.b, entry.result);
      break;
    case LogKind::Flags:
      PrependFlags(entry.a, entry.b, static_cast<int32_t>(entry.result));
      break;
  }
}

void LogEntry::Serialize(Archive& ar) {
  auto k = static_cast<uint8_t>(kind);
  ar.U8("kind", k);
  ar.Check(k <= static_cast<uint8_t>(LogKind::Flags), "a log entry of an unknown kind");
  // The byte is checked before it becomes a LogKind, and Log::Serialize restores an entry only
  // while the archive is Ok.
  if (ar.Reading()) kind = static_cast<LogKind>(k);
  ar.Text("text", text, MaxSavedEntryText);
  ar.U32("a", a);
  ar.U32("b", b);
  ar.U32("result", result);
}

size_t Log::EntryCount() const {
  size_t count = 0;
  // top is 0 or 1 and set once per entry, so the sum is the number of entries.
  for (size_t i = 0; i < records_.Size(); ++i) count += records_[i].top;
  return count;
}

void Log::Serialize(Archive& ar) {
  // Must come before dropped_ is read, since Clear sets it to 0. Restored entries pass through
  // Added, so a lower ceiling can raise the count again.
  if (ar.Reading()) Clear();
  ar.U64("dropped", dropped_);
  auto count = static_cast<uint32_t>(ar.Reading() ? 0 : EntryCount());
  ar.U32("entries", count);
  ar.Check(count <= MaxSavedEntries && count <= ar.Remaining() / SavedEntryBytesAtLeast, "too many log entries");
  if (!ar.Reading()) {
    // Serialize both reads and writes its fields and is not const, hence the copy.
    ForEachEntry([&ar](const LogEntry& e) { LogEntry(e).Serialize(ar); });
    return;
  }
  for (uint32_t i = 0; i < count && ar.Ok(); ++i) {
    LogEntry e;
    e.Serialize(ar);
    if (ar.Ok()) Restore(e);
  }
}

}  // namespace zavik
