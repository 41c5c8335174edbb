// Module handles: files attached to the handles 0x200, 0x210, ..., 0x3F0, mapped into data
// memory and written back.
#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/format.h"
#include "console/system.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "display/state.h"
#include "services/commands.h"
#include "services/dispatch.h"
#include "services/guestname.h"
#include "services/modulefile.h"
#include "services/signals.h"
#include "services/state.h"
#include "shell/ending.h"
#include "shell/shell.h"

namespace zavik {

namespace {

// Handles stand 16 apart, which gives the 32 entries of ModuleTable: (0x3F0 - 0x200) / 16 + 1.
constexpr int32_t FirstHandle = 0x200;
constexpr int32_t LastHandle = 0x3F0;
constexpr uint32_t RecordIgnored = 0xFFFFFF01;  // -255
constexpr uint32_t RecordSignal = 0xFFFFFF02;   // -254
constexpr uint32_t RecordName = 0xFFFFFF03;     // -253
constexpr uint32_t SignalMagic = 0x7F000001;
constexpr uint32_t InfoSize = 0xFFFFFF03;       // ModuleInfo's sub-command -253
constexpr uint32_t ModeWriteBack = 7;
// Names longer than this are refused (no host file name is that long).
constexpr size_t MaxNameBytes = 4096;

// Guest offsets wrap modulo 2^32; going through unsigned avoids signed overflow. At(-4, 8) is 4.
int32_t At(int32_t offset, int64_t delta) {
  return static_cast<int32_t>(static_cast<uint32_t>(offset) + static_cast<uint32_t>(delta));
}

// ModuleMap refuses a selector outside this range, and a name record under one is not consumed.
// Within it, offsets are used directly as indexes into DataMemory.
bool WritableSelector(int32_t selector) { return selector >= 12 && selector <= 15; }

// The entry of a handle; a handle outside 0x200..0x3FF ends the program (the table has 32
// entries and a bad handle is a malformed request).
ModuleEntry& Entry(System& p, uint32_t handle, const char* command) {
  const auto h = static_cast<int32_t>(handle);
  if (h < FirstHandle || h > LastHandle + 15)
    EndAtOnce(std::string(command) + ": bad module handle " + Hex(handle, 8));
  // The low four bits of the handle drop out in the division: 0x215 / 16 - 32 is entry 1, and
  // 0x3FF gives the last entry, 31.
  return p.svc.ModuleTable[static_cast<size_t>(h / 16 - 32)];
}

// The part [offset, offset + length) of data memory that lies inside the array.
struct Span {
  uint32_t begin = 0;
  int64_t length = 0;
};
// A range that starts outside the array, or has no positive length, comes back as begin 0 and
// length 0, so callers may still form a pointer from it and copy nothing. With 0x1000 bytes of
// memory, offset 0xFF0 and length 0x40 give a length of 0x10.
Span DataSpan(const System& p, int32_t offset, int64_t length) {
  const int64_t size = p.cpu.DataMemory.size;
  if (offset < 0 || offset >= size || length <= 0) return {};
  return {static_cast<uint32_t>(offset), std::min<int64_t>(length, size - offset)};
}

// A walked sub-list: the signal base and the collected file name bytes.
struct SubList {
  uint32_t base = 0;
  std::string name;
  // Stays set once a record is refused; the walk still goes on to the end, so that a signal base
  // in a later record is found and the failure can be signalled.
  bool nameTooLong = false;
};

// The -254 record at `at`: count 2, the magic, then the base. Returns the next record.
int32_t ReadSignalRecord(System& p, int32_t selector, int32_t at, SubList& list) {
  const uint32_t count = ReadDword(p.cpu, selector, At(at, 4));
  if (count != 2 || ReadDword(p.cpu, selector, At(at, 8)) != SignalMagic)
    EndAtOnce("module sub-list: malformed signal record at " + Hex(static_cast<uint32_t>(at), 8));
  list.base = ReadDword(p.cpu, selector, At(at, 12));
  return At(at, 16);
}

// The -253 record at `at`: a length n and n name bytes, read directly from data memory.
int32_t ReadNameRecord(System& p, int32_t selector, int32_t at, SubList& list) {
  const auto n = static_cast<int32_t>(ReadDword(p.cpu, selector, At(at, 4)));
  if (n < 0) EndAtOnce("module sub-list: negative name length at " + Hex(static_cast<uint32_t>(at), 8));
  // The span is clipped to data memory, while the step to the next record uses the full n. A name
  // that runs off the end of memory keeps just the bytes inside it.
  const Span span = DataSpan(p, At(at, 8), n);
  // Tests the declared length before anything is appended, so the collected name never passes the
  // limit, even when several name records are joined.
  if (list.name.size() + static_cast<size_t>(n) > MaxNameBytes) {
    list.nameTooLong = true;
  } else {
    const uint8_t* bytes = p.cpu.DataMemory.data() + span.begin;
    list.name.append(bytes, bytes + span.length);
  }
  return At(at, int64_t{8} + n);
}

// Walks a sub-list: ModuleHandleInit's form takes -255 and -254, ModuleHandleMove's -254
// and -253; `unsupported` reacts to any other code (and does not return).
template <typename Unsupported>
SubList WalkSubList(System& p, int32_t offset, int32_t selector, bool initForm, Unsupported unsupported) {
  // The walk ends at a zero code. Each accepted branch moves `at` forward, by 16 bytes for a
  // signal record and 8 for an ignored one; `unsupported` leaves it in place, so a callback that
  // returned would loop on the same record.
  SubList list;
  for (int32_t at = offset;;) {
    const uint32_t code = ReadDword(p.cpu, selector, at);
    if (code == 0) return list;
    if (code == RecordSignal) {
      at = ReadSignalRecord(p, selector, at, list);
    } else if (initForm && code == RecordIgnored) {
      at = At(at, 8);
    } else if (!initForm && code == RecordName && WritableSelector(selector)) {
      at = ReadNameRecord(p, selector, at, list);
    } else if (!initForm && code == RecordName) {
      // Not consumed: the length doubleword is taken as the next record code.
      at = At(at, 4);
    } else {
      unsupported(code);
    }
  }
}

// Opens the file just to learn whether it is there and how long it is; it is closed again on
// return, and later commands reopen it by entry.Path. The outcome is added to the base: with base
// 0x100 the application receives 0x100 for success, 0x101 for a missing file and 0x10F for any
// other failure.
void Attach(System& p, ModuleEntry& entry, uint32_t base) {
  const ModuleFile file(entry, FileAccess::Read);
  if (file.IsOpen()) entry.Size = static_cast<int32_t>(file.Length());
  QueueSignal(p, base + static_cast<uint32_t>(file.Outcome()));
}

// The title of the file dialog: the caption of the first open application window.
std::string DialogTitle(const System& p) {
  for (const WindowSlot& slot : p.disp.WindowTable)
    if (slot.hwnd != 0 && slot.form) return "(open) for " + slot.form->Caption();
  return "(open)";
}

// Writes a mapping's changes to its file, from the first differing byte to the end of what the
// file held there. If 4096 bytes were read and the first difference is at 100, 3996 bytes go to
// FilePos + 100. An unchanged mapping never opens the file for writing.
void WriteBack(System& p, const ModuleEntry& entry) {
  // BufLength is the length the application asked for, so it is limited here to the file's size
  // and to the end of data memory.
  const Span span = DataSpan(p, entry.BufOffset, std::min(entry.BufLength, entry.Size));
  if (span.length == 0) return;
  std::vector<uint8_t> old(static_cast<size_t>(span.length));
  int64_t n = 0;
  {
    const ModuleFile reader(entry, FileAccess::Read);
    // n can be less than the span when the file ends sooner; the comparison and the write both
    // stop at n, which leaves out the zeros ModuleMap filled in after the end of the file.
    n = reader.ReadAt(entry.FilePos, old.data(), span.length);
  }
  const uint8_t* now = p.cpu.DataMemory.data() + span.begin;
  const auto first = std::mismatch(old.begin(), old.begin() + n, now).first;
  if (first == old.begin() + n) return;  // unchanged (the file never grows here)
  const int64_t k = first - old.begin();
  // The file is opened without truncation because the k bytes before the first difference are not
  // written again.
  ModuleFile writer(entry, FileAccess::WriteNoTruncate);
  if (!writer.WriteAt(entry.FilePos + k, now + k, n - k))
    p.con.Log.Prepend("ModuleUnmap: cannot write back " + (writer.IsOpen() ? entry.Path : writer.Error()));
}

}  // namespace

// Sub-command 0xE0 attaches a file the user picks in a dialog. Any other with a bit of 0x1C set
// takes one more parameter and has no effect; the rest end the program.
Next ModuleHandleInit(System& p) {
  const uint32_t sub = ReadParam(p);
  if (sub != 0xE0) {
    if ((sub & 0x1C) == 0) EndAtOnce("ModuleHandleInit: unsupported sub-command " + Hex(sub, 8));
    ReadParam(p);
    return Next::Continue;
  }
  const uint32_t handle = ReadParam(p);
  ReadParam(p);
  const auto offset = static_cast<int32_t>(ReadParam(p));
  const auto selector = static_cast<int32_t>(ReadParam(p));
  ModuleEntry& entry = Entry(p, handle, "ModuleHandleInit");
  const auto first = static_cast<int32_t>(ReadDword(p.cpu, selector, offset));
  // A sub-list has to open with a negative code whose low two bits are not both zero: -255, -254
  // and -253 pass, while 0 and -256 do not.
  if (first >= 0 || (first & 3) == 0) {
    EndAtOnceWithBox(p, "モジュールハンドル初期化シェルのサブコマンドではありません", BoxIcon::Exclamation,
                     "ModuleHandleInit: no sub-list at " + Hex(static_cast<uint32_t>(offset), 8));
  }
  const SubList list = WalkSubList(p, offset, selector, true, [&](uint32_t code) {
    EndAtOnceWithBox(p, "対応していないモジュールハンドル初期化のサブコマンド(0x" + HexPlain(code) + ")です",
                     BoxIcon::Information, "ModuleHandleInit: unsupported sub-list record " + Hex(code, 8));
  });
  const std::string title = DialogTitle(p);
  // An empty path is not special here: ModuleFile refuses it with EINVAL, so Attach signals Failed
  // rather than NotFound.
  entry.Path = ChooseFile(p, title, "全てのファイル(*.*)|*.*|", "");
  entry.Named = false;
  Attach(p, entry, list.base);
  return Next::Continue;
}

// Takes the command's three parameters, then ends the program.
Next ModuleUnsupported(System& p) {
  for (int i = 0; i < 3; ++i) ReadParam(p);
  EndAtOnce("module command 0xA8 is not supported");
}

// Attaches a file by the name in the sub-list, without asking the user. Name bytes are in the
// application's code page and go through GuestFilePath; a refused name leaves an empty path, which
// Attach signals as base + 15.
Next ModuleHandleMove(System& p) {
  ReadParam(p);
  const uint32_t handle = ReadParam(p);
  ReadParam(p);
  const auto offset = static_cast<int32_t>(ReadParam(p));
  const auto selector = static_cast<int32_t>(ReadParam(p));
  ModuleEntry& entry = Entry(p, handle, "ModuleHandleMove");
  const SubList list = WalkSubList(p, offset, selector, false, [&](uint32_t code) {
    EndAtOnceWithBox(p, "サポートされていないモジュールハンドル移動サブコマンド(0x" + HexPlain(code) + ")です", BoxIcon::None,
                     "ModuleHandleMove: unsupported sub-list record " + Hex(code, 8));
  });
  // A name is a plain name in the image's folder; anything else is refused.
  entry.Path = list.nameTooLong ? "" : GuestFilePath(p, list.name);
  // Makes each later open of this entry, by a map, a write-back or a resize, refuse a link at the
  // path.
  entry.Named = true;
  Attach(p, entry, list.base);
  return Next::Continue;
}

// Copies a part of the attached file into data memory and records where it lies, so that
// ModuleUnmap can find it and write it back. The host file does not stay open between the two
// commands.
Next ModuleMap(System& p) {
  ReadParam(p);
  const uint32_t handle = ReadParam(p);
  const auto length = static_cast<int32_t>(ReadParam(p));
  const auto offset = static_cast<int32_t>(ReadParam(p));
  const auto selector = static_cast<int32_t>(ReadParam(p));
  // One doubleword holds both the file position, in its upper 20 bits, and the mode, in its lower
  // 12. 0x3007 means position 0x3000, mode 7 and access 7; access 5 reads, and 7 also creates a
  // missing file.
  const uint32_t position = ReadParam(p);
  ModuleEntry& entry = Entry(p, handle, "ModuleMap");
  const uint32_t access = position & 0xF;
  if (access != 5 && access != 7) EndAtOnce("ModuleMap: unsupported access " + Hex(position, 8));
  if (!WritableSelector(selector)) EndAtOnce("ModuleMap: selector " + Hex(static_cast<uint32_t>(selector), 4));
  const ModuleFile file(entry, access == 7 ? FileAccess::ReadWrite : FileAccess::Read);
  // A failed open is logged and the program goes on; the entry keeps its earlier mapping fields
  // and data memory is not touched.
  if (!file.IsOpen()) {
    p.con.Log.Prepend("ModuleMap: cannot open " + file.Error());
    return Next::Continue;
  }
  const uint32_t filePos = position & ~0xFFFu;
  const Span span = DataSpan(p, offset, length);
  uint8_t* into = p.cpu.DataMemory.data() + span.begin;
  const int64_t got = file.ReadAt(filePos, into, span.length);
  // Bytes asked for past the end of the file read as zero.
  std::fill(into + got, into + span.length, 0);
  // The length is kept as requested, not as clipped or read; WriteBack applies the limits again.
  entry.BufLength = length;
  entry.BufOffset = offset;
  entry.Mapped = true;
  entry.FilePos = static_cast<int32_t>(filePos);
  entry.Mode = position & 0xFFF;
  return Next::Continue;
}

// Works by address range, not by handle: every mapped entry that meets the range is released as a
// whole, even when the range covers just a part of it. The first and last parameters are read to
// move the list on and are not used.
Next ModuleUnmap(System& p) {
  ReadParam(p);
  const auto length = static_cast<int32_t>(ReadParam(p));
  const auto offset = static_cast<int32_t>(ReadParam(p));
  ReadParam(p);
  for (ModuleEntry& entry : p.svc.ModuleTable) {
    if (!entry.Mapped) continue;
    const int64_t begin = entry.BufOffset;
    if (begin > int64_t{offset} + length || begin + entry.BufLength < offset) continue;
    entry.Mapped = false;
    // Has to come before the two fields below are cleared, since WriteBack finds the data through
    // them.
    if (entry.Mode == ModeWriteBack) WriteBack(p, entry);
    entry.BufLength = 0;
    entry.BufOffset = 0;
  }
  return Next::Continue;
}

// Fills a 16-byte record with zeros and puts the file's size in its first doubleword. The size is
// the one stored by the last attach or resize; the file is not opened.
Next ModuleInfo(System& p) {
  const uint32_t sub = ReadParam(p);
  if (sub != InfoSize) {
    // Negating the code shows its magnitude after the minus sign: 0xFFFFFF02 appears as -0xFE.
    EndAtOnceWithBox(p, "対応していないモジュール情報サブコマンド(-0x" + HexPlain(0u - sub) + ")です", BoxIcon::None,
                     "ModuleInfo: unsupported sub-command " + Hex(sub, 8));
  }
  const uint32_t handle = ReadParam(p);
  const uint32_t length = ReadParam(p);
  const auto offset = static_cast<int32_t>(ReadParam(p));
  const auto selector = static_cast<int32_t>(ReadParam(p));
  if (length != 16) EndAtOnce("ModuleInfo: record length " + std::to_string(static_cast<int32_t>(length)));
  const ModuleEntry& entry = Entry(p, handle, "ModuleInfo");
  for (int i = 0; i < 16; ++i) WriteByte(p.cpu, selector, At(offset, i), 0);
  WriteDword(p.cpu, selector, offset, static_cast<uint32_t>(entry.Size));
  return Next::Continue;
}

// Sets the length of the attached file and signals the outcome, added to the signal parameter as
// in Attach.
Next ModuleResize(System& p) {
  const uint32_t first = ReadParam(p);
  const auto handle = static_cast<int32_t>(ReadParam(p));
  const auto size = static_cast<int32_t>(ReadParam(p));
  const uint32_t fourth = ReadParam(p);
  const uint32_t signal = ReadParam(p);
  // Stricter than Entry: the handle must be an exact multiple of 16, so 0x215 ends the program
  // here.
  if (first != 0 || fourth != 1 || handle < FirstHandle || handle > LastHandle || (handle & 0xF) != 0)
    EndAtOnce("ModuleResize: bad parameters");
  ModuleEntry& entry = Entry(p, static_cast<uint32_t>(handle), "ModuleResize");
  // An unchanged size counts as success, and the file is not opened.
  if (entry.Size == size) {
    QueueSignal(p, signal);
    return Next::Continue;
  }
  // A negative size never reaches the file and is signalled with this initial value, signal + 15.
  FileOutcome outcome = FileOutcome::Failed;
  if (size >= 0) {
    ModuleFile file(entry, FileAccess::WriteNoTruncate);
    outcome = file.Outcome();
    if (file.IsOpen()) {
      if (!file.Truncate(size)) outcome = FileOutcome::Failed;
      // Read back from the file rather than taken from the parameter, so that it holds the true
      // length even when the truncation failed.
      entry.Size = static_cast<int32_t>(file.Length());
    }
  }
  QueueSignal(p, signal + static_cast<uint32_t>(outcome));
  return Next::Continue;
}

}  // namespace zavik
