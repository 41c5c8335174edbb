// State files: the header, the zlib-compressed payload of sections, and the checks that a
// file must pass before anything of it is used.
#include <zlib.h>

#include <cmath>
#include <limits>
#include <cstring>

#include "console/system.h"
#include "session/snapshot.h"
#include "session/snapshot_bytes.h"
#include "core/cpu.h"

namespace zavik {

namespace {

constexpr char Magic[8] = {'Z', 'A', 'V', 'I', 'K', 'S', 'T', '\x1A'};
constexpr uint32_t FlagLog = 1;
constexpr size_t HeaderLength = 8 + 4 + 4 + 32 + 8 + 8;
constexpr size_t TrailerLength = 4;
constexpr size_t MaxText = 1 << 20;
constexpr size_t MaxLogEntries = size_t{1} << 24;
constexpr size_t MaxLogText = size_t{16} << 20;
constexpr size_t EntryBytesAtLeast = 1 + 4 + 12;  // kind, text length, three numbers
constexpr uint64_t MaxPayloadBesidesMemory =
    uint64_t{WindowSlots} * (uint64_t{MaxSurfaceSide} * MaxSurfaceSide * 4 + MaxText) + (uint64_t{1} << 32);

uint32_t Crc(const uint8_t* data, size_t length) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt: feed large inputs in pieces.
  while (length > 0) {
    const auto n = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
    crc = crc32(crc, data, n);
    data += n;
    length -= n;
  }
  return static_cast<uint32_t>(crc);
}

// ---- writing -----------------------------------------------------------------------------

void PutMachine(ByteWriter& w, const Machine& m) {
  const size_t at = w.Begin("MACH");
  for (int32_t r : m.Regs) w.I32(r);
  for (int32_t s : m.SegRegs) w.I32(s);
  w.U32(m.EIP);
  w.U32(m.EFLAGS);
  w.U32(m.InstrStart);
  w.I32(m.InstrCount);
  for (uint32_t e : m.EipTrace) w.U32(e);
  w.I32(m.EipTraceNext);
  w.I32(m.TickBudget);
  w.Raw(m.InstrBytes.data(), m.InstrBytes.size());
  w.I32(m.SegOverride);
  w.I32(m.OpSizePrefix);
  w.I32(m.AddrSizePrefix);
  w.I32(m.RepPrefix);
  w.I32(m.PrefixLife);
  w.Bool(m.EndTickAfterInstruction);
  w.Bool(m.LeaveLoopNow);
  w.Bool(m.RepSkipped);
  w.End(at);
  const size_t data = w.Begin("DATA");
  w.U32(m.DataMemory.size);
  w.Raw(m.DataMemory.data(), m.DataMemory.size);
  w.End(data);
}

void PutConsole(ByteWriter& w, const PlayerState& s) {
  const size_t at = w.Begin("CONS");
  for (bool t : s.toggles) w.Bool(t);
  w.Text(s.caption);
  w.End(at);
  if (!s.hasLog) return;
  const size_t log = w.Begin("LOGT");
  w.U64(s.logDropped);
  w.U32(static_cast<uint32_t>(s.logEntries.size()));
  for (const LogEntry& e : s.logEntries) {
    w.U8(static_cast<uint8_t>(e.kind));
    w.Text(e.text);
    w.U32(e.a);
    w.U32(e.b);
    w.U32(e.result);
  }
  w.End(log);
}

void PutServices(ByteWriter& w, const Services& v) {
  const size_t at = w.Begin("SERV");
  w.Bool(v.LibraryInited);
  w.Bool(v.DataMapped);
  w.Bool(v.ResumePending);
  w.Bool(v.ReturnPending);
  const SignalBufferState& b = v.SignalBuffer;
  w.I32(b.Base);
  w.I32(b.Size);
  w.U32(b.EndMark);
  w.U32(b.RewindCode);
  w.I32(b.WritePos);
  w.I32(b.Pending);
  w.U32(v.HandlerEip);
  w.U32(v.HandlerCs);
  w.I32(v.HandlerCredit);
  w.I32(v.WaitMode);
  w.F64(v.WaitCount);
  w.I32(v.ClockMs);
  // The due time relative to the clock: the host that loads the state goes on from the
  // state's clock, so the timer fires as many milliseconds later as it would have.
  w.I32(static_cast<int32_t>(static_cast<uint32_t>(v.TimerDue) - static_cast<uint32_t>(v.ClockMs)));
  w.Bool(v.TimerArmed);
  w.U32(v.TimerSignal);
  w.Bool(v.TimerDiffAccepted);
  w.I64(v.LastTimeOfDayMs);
  w.I64(v.ClockDays);
  w.I32(v.LastTone);
  w.Bool(v.ToneLooping);
  w.Bool(v.ToneFileMade);
  w.U64(v.Random.State());
  w.End(at);
}

void PutModules(ByteWriter& w, const PlayerState& s) {
  const size_t at = w.Begin("MODS");
  for (const ModuleEntry& e : s.services.ModuleTable) {
    w.I32(e.Size);
    w.I32(e.BufOffset);
    w.I32(e.BufLength);
    w.U32(e.Mode);
    w.I32(e.FilePos);
    w.Bool(e.Mapped);
    w.Text(e.Path);
    w.Bool(e.Named);
  }
  w.U32(static_cast<uint32_t>(s.moduleFiles.size()));
  for (const ModuleFileShot& f : s.moduleFiles) {
    w.U32(static_cast<uint32_t>(f.index));
    w.Bool(f.present);
    w.I64(f.length);
    w.Raw(f.digest.data(), f.digest.size());
  }
  w.End(at);
}

void PutDisplay(ByteWriter& w, const PlayerState& s) {
  const size_t at = w.Begin("DISP");
  for (Rgb c : s.palette) w.U32(c);
  w.U32(static_cast<uint32_t>(s.signalDefs.size()));
  for (const SignalDefEntry& e : s.signalDefs) {
    w.U32(e.kind);
    w.U32(e.first);
    w.U32(e.aux);
    w.U32(e.base);
    w.U32(e.span);
  }
  w.U32(s.mouseCodePrefix);
  w.I32(s.lastX);
  w.I32(s.lastY);
  w.Bool(s.dragging);
  w.Bool(s.closePressed);
  w.U32(s.nextHandle);
  w.End(at);
  for (const WindowShot& win : s.windows) {
    const size_t one = w.Begin("WIND");
    w.U32(static_cast<uint32_t>(win.slot));
    w.U32(win.hwnd);
    w.I32(win.recordAddress);
    w.U32(win.flags);
    w.I32(win.width);
    w.I32(win.height);
    w.I32(win.titleBox);
    w.U32(win.colours);
    w.I32(win.clientWidth);
    w.I32(win.clientHeight);
    w.I32(win.left);
    w.I32(win.top);
    w.Bool(win.visible);
    w.Text(win.caption);
    w.I32(win.surfaceWidth);
    w.I32(win.surfaceHeight);
    for (Rgb px : win.pixels) w.U32(px);
    w.End(one);
  }
}

void PutShellAndClock(ByteWriter& w, const PlayerState& s) {
  const size_t at = w.Begin("SHEL");
  w.Bool(s.imageRestored);
  w.Text(s.imagePath);
  w.End(at);
  const size_t clock = w.Begin("CLCK");
  w.F64(s.clock.timeOfDay);
  w.I32(s.clock.untilRefreshMs);
  w.End(clock);
}

std::vector<uint8_t> Payload(const PlayerState& s) {
  ByteWriter w;
  PutMachine(w, s.machine);
  PutConsole(w, s);
  PutServices(w, s.services);
  PutModules(w, s);
  PutDisplay(w, s);
  PutShellAndClock(w, s);
  return std::move(w.Bytes());
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& raw, int level) {
  uLongf packedLength = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedLength);
  if (compress2(packed.data(), &packedLength, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
    return {};
  packed.resize(packedLength);
  return packed;
}

// ---- reading -----------------------------------------------------------------------------

// Inflates exactly `rawLength` bytes from the whole of `packed`. The output grows as the
// stream gives it, so a header that claims much more than the stream holds takes no memory.
bool Inflate(const uint8_t* packed, size_t packedLength, uint64_t rawLength, std::vector<uint8_t>& raw) {
  raw.clear();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(packed);
  z.avail_in = static_cast<uInt>(packedLength);
  std::vector<uint8_t> chunk(1 << 16);
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    result = inflate(&z, Z_NO_FLUSH);
    const size_t produced = chunk.size() - z.avail_out;
    if (raw.size() + produced > rawLength) {
      result = Z_DATA_ERROR;
      break;
    }
    raw.insert(raw.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(produced));
  }
  const bool whole = result == Z_STREAM_END && z.avail_in == 0 && raw.size() == rawLength;
  inflateEnd(&z);
  return whole;
}

void GetMachine(ByteReader& r, Machine& m, uint32_t dataSize) {
  ByteReader s = r.Section("MACH");
  for (int32_t& v : m.Regs) v = s.I32();
  for (int32_t& v : m.SegRegs) v = s.I32();
  m.EIP = s.U32();
  m.EFLAGS = s.U32();
  m.InstrStart = s.U32();
  m.InstrCount = s.I32();
  for (uint32_t& e : m.EipTrace) e = s.U32();
  m.EipTraceNext = s.I32();
  m.TickBudget = s.I32();
  if (const uint8_t* b = s.Take(m.InstrBytes.size())) std::memcpy(m.InstrBytes.data(), b, m.InstrBytes.size());
  m.SegOverride = s.I32();
  m.OpSizePrefix = s.I32();
  m.AddrSizePrefix = s.I32();
  m.RepPrefix = s.I32();
  m.PrefixLife = s.I32();
  m.EndTickAfterInstruction = s.Bool();
  m.LeaveLoopNow = s.Bool();
  m.RepSkipped = s.Bool();
  if (s.Ok() && !s.AtEnd()) s.Fail("the machine section is longer than it should be");
  if (s.Ok() && (m.EipTraceNext < 0 || m.EipTraceNext >= static_cast<int>(m.EipTrace.size())))
    s.Fail("the trace position is out of range");
  if (s.Ok() && m.TickBudget < 1) s.Fail("the tick budget is out of range");
  if (s.Ok() && (m.PrefixLife < 0 || m.PrefixLife > 2)) s.Fail("the prefix state is out of range");
  if (!s.Ok()) return r.Fail(s.Error());

  ByteReader d = r.Section("DATA");
  const uint32_t size = d.U32();
  if (d.Ok() && size != dataSize) return r.Fail("its data memory does not fit this image");
  const uint8_t* bytes = d.Take(size);
  if (bytes) m.DataMemory.Assign(bytes, size);
  if (d.Ok() && !d.AtEnd()) d.Fail("the data section is longer than it should be");
  if (!d.Ok()) r.Fail(d.Error());
}

void GetConsole(ByteReader& r, PlayerState& st) {
  ByteReader s = r.Section("CONS");
  for (bool& t : st.toggles) t = s.Bool();
  st.caption = s.Text(MaxText);
  if (s.Ok() && !s.AtEnd()) s.Fail("the console section is longer than it should be");
  if (!s.Ok()) return r.Fail(s.Error());
  if (!st.hasLog) return;
  ByteReader l = r.Section("LOGT");
  st.logDropped = l.U64();
  const uint32_t count = l.U32();
  if (count > MaxLogEntries || count > l.Remaining() / EntryBytesAtLeast) l.Fail("too many log entries");
  for (uint32_t i = 0; i < count && l.Ok(); ++i) {
    LogEntry e;
    const uint8_t kind = l.U8();
    if (kind > static_cast<uint8_t>(LogKind::Flags)) l.Fail("a log entry of an unknown kind");
    e.kind = static_cast<LogKind>(kind);
    e.text = l.Text(MaxLogText);
    e.a = l.U32();
    e.b = l.U32();
    e.result = l.U32();
    st.logEntries.push_back(std::move(e));
  }
  if (l.Ok() && !l.AtEnd()) l.Fail("the log section is longer than it should be");
  if (!l.Ok()) r.Fail(l.Error());
}

void GetServices(ByteReader& r, Services& v) {
  ByteReader s = r.Section("SERV");
  v.LibraryInited = s.Bool();
  v.DataMapped = s.Bool();
  v.ResumePending = s.Bool();
  v.ReturnPending = s.Bool();
  SignalBufferState& b = v.SignalBuffer;
  b.Base = s.I32();
  b.Size = s.I32();
  b.EndMark = s.U32();
  b.RewindCode = s.U32();
  b.WritePos = s.I32();
  b.Pending = s.I32();
  v.HandlerEip = s.U32();
  v.HandlerCs = s.U32();
  v.HandlerCredit = s.I32();
  v.WaitMode = s.I32();
  v.WaitCount = s.F64();
  v.ClockMs = s.I32();
  v.TimerDue = static_cast<int32_t>(static_cast<uint32_t>(v.ClockMs) + static_cast<uint32_t>(s.I32()));
  v.TimerArmed = s.Bool();
  v.TimerSignal = s.U32();
  v.TimerDiffAccepted = s.Bool();
  v.LastTimeOfDayMs = s.I64();
  v.ClockDays = s.I64();
  v.LastTone = s.I32();
  v.ToneLooping = s.Bool();
  v.ToneFileMade = s.Bool();
  v.Random.SetState(s.U64());
  if (s.Ok() && !s.AtEnd()) s.Fail("the services section is longer than it should be");
  if (s.Ok() && (v.WaitMode < 0 || v.WaitMode > 3)) s.Fail("the wait mode is out of range");
  if (s.Ok() && std::isnan(v.WaitCount)) s.Fail("the wait count is not a number");
  if (!s.Ok()) r.Fail(s.Error());
}

void GetModules(ByteReader& r, PlayerState& st) {
  ByteReader s = r.Section("MODS");
  for (ModuleEntry& e : st.services.ModuleTable) {
    e.Size = s.I32();
    e.BufOffset = s.I32();
    e.BufLength = s.I32();
    e.Mode = s.U32();
    e.FilePos = s.I32();
    e.Mapped = s.Bool();
    e.Path = s.Text(MaxText);
    e.Named = s.Bool();
  }
  const uint32_t count = s.U32();
  if (count > st.services.ModuleTable.size()) s.Fail("too many module files");
  for (uint32_t i = 0; i < count && s.Ok(); ++i) {
    ModuleFileShot f;
    f.index = static_cast<int>(s.U32());
    f.present = s.Bool();
    f.length = s.I64();
    if (const uint8_t* d = s.Take(f.digest.size())) std::memcpy(f.digest.data(), d, f.digest.size());
    if (f.index < 0 || f.index >= static_cast<int>(st.services.ModuleTable.size())) s.Fail("a module index out of range");
    st.moduleFiles.push_back(f);
  }
  if (s.Ok() && !s.AtEnd()) s.Fail("the module section is longer than it should be");
  if (!s.Ok()) r.Fail(s.Error());
}

bool GetWindow(ByteReader& s, WindowShot& w) {
  w.slot = static_cast<int>(s.U32());
  w.hwnd = s.U32();
  w.recordAddress = s.I32();
  w.flags = s.U32();
  w.width = s.I32();
  w.height = s.I32();
  w.titleBox = s.I32();
  w.colours = s.U32();
  w.clientWidth = s.I32();
  w.clientHeight = s.I32();
  w.left = s.I32();
  w.top = s.I32();
  w.visible = s.Bool();
  w.caption = s.Text(MaxText);
  w.surfaceWidth = s.I32();
  w.surfaceHeight = s.I32();
  if (!s.Ok()) return false;
  if (w.slot < 0 || w.slot >= WindowSlots || w.hwnd == 0) {
    s.Fail("a window out of range");
    return false;
  }
  if (w.surfaceWidth < 1 || w.surfaceHeight < 1 || w.surfaceWidth > MaxSurfaceSide || w.surfaceHeight > MaxSurfaceSide) {
    s.Fail("a window surface of a size out of range");
    return false;
  }
  const size_t count = static_cast<size_t>(w.surfaceWidth) * static_cast<size_t>(w.surfaceHeight);
  if (s.Remaining() != count * 4) {
    s.Fail("a window surface whose pixels do not fit its size");
    return false;
  }
  w.pixels.resize(count);
  for (Rgb& px : w.pixels) px = s.U32() & 0xFFFFFFu;
  return s.Ok();
}

void GetDisplay(ByteReader& r, PlayerState& st) {
  ByteReader s = r.Section("DISP");
  for (Rgb& c : st.palette) c = s.U32() & 0xFFFFFFu;
  const uint32_t count = s.U32();
  if (count != SignalDefEntries) s.Fail("the signal definitions are not of the table's size");
  st.signalDefs.resize(s.Ok() ? count : 0);
  for (SignalDefEntry& e : st.signalDefs) {
    e.kind = s.U32();
    e.first = s.U32();
    e.aux = s.U32();
    e.base = s.U32();
    e.span = s.U32();
  }
  st.mouseCodePrefix = s.U32();
  st.lastX = s.I32();
  st.lastY = s.I32();
  st.dragging = s.Bool();
  st.closePressed = s.Bool();
  st.nextHandle = s.U32();
  if (s.Ok() && !s.AtEnd()) s.Fail("the display section is longer than it should be");
  if (!s.Ok()) return r.Fail(s.Error());
  std::array<bool, WindowSlots> seen{};
  while (r.Ok() && r.PeekTag() == "WIND") {
    ByteReader one = r.Section("WIND");
    WindowShot w;
    if (!GetWindow(one, w)) return r.Fail(one.Error());
    if (seen[w.slot]) return r.Fail("a window slot given twice");
    seen[w.slot] = true;
    st.windows.push_back(std::move(w));
  }
}

void GetShellAndClock(ByteReader& r, PlayerState& st) {
  ByteReader s = r.Section("SHEL");
  st.imageRestored = s.Bool();
  st.imagePath = s.Text(MaxText);
  if (s.Ok() && !s.AtEnd()) s.Fail("the shell section is longer than it should be");
  if (!s.Ok()) return r.Fail(s.Error());
  ByteReader c = r.Section("CLCK");
  st.clock.timeOfDay = c.F64();
  st.clock.untilRefreshMs = c.I32();
  if (c.Ok() && (!std::isfinite(st.clock.timeOfDay) || st.clock.untilRefreshMs < 0)) c.Fail("the clock is out of range");
  if (c.Ok() && !c.AtEnd()) c.Fail("the clock section is longer than it should be");
  if (!c.Ok()) r.Fail(c.Error());
}

bool ParsePayload(const std::vector<uint8_t>& raw, uint32_t dataSize, PlayerState& st, std::string& error) {
  ByteReader r(raw.data(), raw.size());
  GetMachine(r, st.machine, dataSize);
  GetConsole(r, st);
  GetServices(r, st.services);
  GetModules(r, st);
  GetDisplay(r, st);
  GetShellAndClock(r, st);
  if (r.Ok() && !r.AtEnd()) r.Fail("unknown data after the last section");
  if (!r.Ok()) {
    error = "the state file is damaged (" + r.Error() + ")";
    return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeState(const PlayerState& s, const SaveOptions& options) {
  const std::vector<uint8_t> raw = Payload(s);
  const std::vector<uint8_t> packed = Compress(raw, options.compression);
  ByteWriter w;
  w.Raw(reinterpret_cast<const uint8_t*>(Magic), sizeof Magic);
  w.U32(StateVersion);
  w.U32(s.hasLog ? FlagLog : 0);
  w.Raw(s.image.data(), s.image.size());
  w.U64(raw.size());
  w.U64(packed.size());
  w.Raw(packed.data(), packed.size());
  w.U32(Crc(w.Bytes().data(), w.Bytes().size()));
  return std::move(w.Bytes());
}

bool DecodeState(const System& p, const uint8_t* bytes, size_t length, PlayerState& out, std::string& error) {
  if (length < sizeof Magic || std::memcmp(bytes, Magic, sizeof Magic) != 0) {
    error = "not a state file";
    return false;
  }
  ByteReader header(bytes + sizeof Magic, length - sizeof Magic);
  const uint32_t version = header.U32();
  const uint32_t flags = header.U32();
  Digest image{};
  if (const uint8_t* d = header.Take(image.size())) std::memcpy(image.data(), d, image.size());
  const uint64_t rawLength = header.U64();
  const uint64_t packedLength = header.U64();
  if (!header.Ok()) {
    error = "the state file is truncated";
    return false;
  }
  if (version != StateVersion) {
    error = "a state of version " + std::to_string(version) + "; this player reads version " +
            std::to_string(StateVersion);
    return false;
  }
  if (packedLength > std::numeric_limits<uInt>::max() || packedLength > length - HeaderLength || length - HeaderLength - packedLength < TrailerLength) {
    error = "the state file is truncated";
    return false;
  }
  const size_t bodyEnd = HeaderLength + static_cast<size_t>(packedLength);
  ByteReader trailer(bytes + bodyEnd, length - bodyEnd);
  const uint32_t crc = trailer.U32();
  if (!trailer.AtEnd() || crc != Crc(bytes, bodyEnd) || (flags & ~FlagLog) != 0) {
    error = "the state file is damaged (its check sum does not match)";
    return false;
  }
  if (image != ImageDigest(p)) {
    error = "the state belongs to another image";
    return false;
  }
  const uint32_t dataSize = p.cpu.DataMemory.size;
  if (rawLength > dataSize + MaxPayloadBesidesMemory) {
    error = "the state file is damaged (its payload is too large)";
    return false;
  }
  std::vector<uint8_t> raw;
  if (!Inflate(bytes + HeaderLength, static_cast<size_t>(packedLength), rawLength, raw)) {
    error = "the state file is damaged (it does not decompress)";
    return false;
  }
  PlayerState st;
  st.image = image;
  st.hasLog = (flags & FlagLog) != 0;
  if (!ParsePayload(raw, dataSize, st, error)) return false;
  out = std::move(st);
  return true;
}

}  // namespace zavik
