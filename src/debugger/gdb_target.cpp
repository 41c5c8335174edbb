/*
 * Turns one decoded packet payload into one Reply, and one stop of the guest into the text gdb is
 * told. Handle picks the work by the packet's first letter; register and memory packets act on the
 * machine at once, while resumes just mark the Reply for the caller to act on. After the guest has
 * run, StopOf works out why it stands still and StopReply words that and keeps it for a later "?".
 * Breakpoints live in the player's own list, and breaks_ ties gdb's type, address and length to
 * the player's id, so both must change together.
 */
#include "debugger/gdb_target.h"

#include <algorithm>
#include <array>
#include <vector>

#include "console/system.h"
#include "core/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/gdb_packet.h"

namespace zavik::gdb {

namespace {

// The order here fixes the register numbers: eax is 0 and each following register counts on by
// one, so eip is 8, cs is 10, st0 is 16 and fop is 31. A register moved, added or resized must be
// matched in the Reg constants, SegmentOrder and RegisterSize. The text begins right after the
// opening parenthesis because an XML declaration has to be the very first thing in a document.
constexpr std::string_view Xml = R"(<?xml version="1.0"?>
<!DOCTYPE target SYSTEM "gdb-target.dtd">
<target version="1.0">
<architecture>i386</architecture>
<feature name="org.gnu.gdb.i386.core">
<flags id="i386_eflags" size="4">
<field name="CF" start="0" end="0"/>
<field name="PF" start="2" end="2"/>
<field name="AF" start="4" end="4"/>
<field name="ZF" start="6" end="6"/>
<field name="SF" start="7" end="7"/>
<field name="TF" start="8" end="8"/>
<field name="IF" start="9" end="9"/>
<field name="DF" start="10" end="10"/>
<field name="OF" start="11" end="11"/>
<field name="NT" start="14" end="14"/>
<field name="RF" start="16" end="16"/>
<field name="VM" start="17" end="17"/>
<field name="AC" start="18" end="18"/>
<field name="VIF" start="19" end="19"/>
<field name="VIP" start="20" end="20"/>
<field name="ID" start="21" end="21"/>
</flags>
<reg name="eax" bitsize="32" type="int32" regnum="0"/>
<reg name="ecx" bitsize="32" type="int32"/>
<reg name="edx" bitsize="32" type="int32"/>
<reg name="ebx" bitsize="32" type="int32"/>
<reg name="esp" bitsize="32" type="data_ptr"/>
<reg name="ebp" bitsize="32" type="data_ptr"/>
<reg name="esi" bitsize="32" type="int32"/>
<reg name="edi" bitsize="32" type="int32"/>
<reg name="eip" bitsize="32" type="code_ptr"/>
<reg name="eflags" bitsize="32" type="i386_eflags"/>
<reg name="cs" bitsize="32" type="int32"/>
<reg name="ss" bitsize="32" type="int32"/>
<reg name="ds" bitsize="32" type="int32"/>
<reg name="es" bitsize="32" type="int32"/>
<reg name="fs" bitsize="32" type="int32"/>
<reg name="gs" bitsize="32" type="int32"/>
<reg name="st0" bitsize="80" type="i387_ext"/>
<reg name="st1" bitsize="80" type="i387_ext"/>
<reg name="st2" bitsize="80" type="i387_ext"/>
<reg name="st3" bitsize="80" type="i387_ext"/>
<reg name="st4" bitsize="80" type="i387_ext"/>
<reg name="st5" bitsize="80" type="i387_ext"/>
<reg name="st6" bitsize="80" type="i387_ext"/>
<reg name="st7" bitsize="80" type="i387_ext"/>
<reg name="fctrl" bitsize="32" type="int" group="float"/>
<reg name="fstat" bitsize="32" type="int" group="float"/>
<reg name="ftag" bitsize="32" type="int" group="float"/>
<reg name="fiseg" bitsize="32" type="int" group="float"/>
<reg name="fioff" bitsize="32" type="int" group="float"/>
<reg name="foseg" bitsize="32" type="int" group="float"/>
<reg name="fooff" bitsize="32" type="int" group="float"/>
<reg name="fop" bitsize="32" type="int" group="float"/>
</feature>
</target>
)";

// The selectors in gdb's order (cs ss ds es fs gs) as the machine numbers them.
constexpr std::array<int, 6> SegmentOrder = {CS, SS, DS, ES, FS, GS};

// The 80 bits of an x87 register as the description gives them, thus 20 hex digits.
constexpr size_t X87Bytes = 10;
// The longest memory read answered at once: its hex fills a packet.
constexpr uint64_t MaxRead = MaxPayload / 2;

Reply Answer(std::string text) {
  Reply r;
  r.text = std::move(text);
  return r;
}
// A resume: nothing is sent now (its stop reply comes when it has run), unless `text`.
Reply Resuming(Resume resume, std::string text = "") {
  Reply r;
  r.text = std::move(text);
  r.send = !r.text.empty();
  r.resume = resume;
  return r;
}
Reply Ok() { return Answer("OK"); }
// The low byte of n as two hex digits: 0x14 becomes "E14".
Reply Error(int n) {
  static const char* const Digits = "0123456789abcdef";
  return Answer(std::string("E") + Digits[(n >> 4) & 15] + Digits[n & 15]);
}
// An empty reply is the protocol's way to say that a packet is not supported; gdb then does
// without it.
Reply Empty() { return Answer(""); }

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// "ADDR,LEN" (each hexadecimal).
bool AddressLength(std::string_view args, uint64_t& address, uint64_t& length) {
  // "1000,4" gives address 0x1000 and length 4. The address may already be set when the length
  // turns out bad, so callers use neither on false.
  const size_t comma = args.find(',');
  if (comma == std::string_view::npos) return false;
  return ParseHex(args.substr(0, comma), address) && ParseHex(args.substr(comma + 1), length);
}

// Numbers 16 to 23 are the ten-byte stack registers; the others, the x87 control registers among
// them, take four bytes.
int RegisterSize(int n) { return n >= RegFirstX87 && n < RegFirstX87Control ? static_cast<int>(X87Bytes) : 4; }

}  // namespace

std::string_view TargetXml() { return Xml; }

// Both references are kept, so the system and the control must outlive the target.
Target::Target(System& p, Control& control) : p_(p), control_(control), map_(GdbAddressMap::Of(p.cpu)) {}

// The number is not checked here: callers keep it within 0 to RegisterCount - 1. An EIP of 0x1234
// reads as "34120000", low byte first.
std::string Target::RegisterHex(int n) const {
  const Cpu& m = p_.cpu;
  if (n < 8) return LittleEndianHex(Reg32(m, n));
  if (n == RegEip) return LittleEndianHex(m.EIP);
  if (n == RegEflags) return LittleEndianHex(m.EFLAGS);
  // gdb's number is turned into the machine's own selector index: 10 is CS, 11 is SS, and so on
  // through SegmentOrder.
  if (n < RegFirstX87) return LittleEndianHex(static_cast<uint32_t>(m.SegRegs[SegmentOrder[n - RegFirstSegment]]));
  // The x87 registers read as zeros until the machine has an FPU.
  return std::string(2 * static_cast<size_t>(RegisterSize(n)), '0');
}

// Takes the bytes in target order. The length must fit the register exactly, and it is checked
// before b is read, so an empty value is refused without touching the pointer.
bool Target::SetRegister(int n, const uint8_t* b, size_t length) {
  if (n < 0 || n >= RegisterCount || length != static_cast<size_t>(RegisterSize(n))) return false;
  if (n >= RegFirstX87) return true;  // no FPU to write into: taken and dropped
  // Low byte first: 78 56 34 12 makes 0x12345678. The top byte is widened to unsigned before its
  // shift, as a value of 0x80 or more would otherwise run into the sign bit of an int.
  const uint32_t v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  Cpu& m = p_.cpu;
  if (n < 8) {
    SetReg32(m, n, v);
  } else if (n == RegEip) {
    m.EIP = v;
  } else if (n == RegEflags) {
    m.EFLAGS = v;
  } else {
    m.SegRegs[SegmentOrder[n - RegFirstSegment]] = static_cast<int32_t>(v);
  }
  // Reached just for registers that the machine holds; the x87 ones have returned above without
  // raising it.
  m.LoopAttention = true;
  return true;
}

// Gives the registers in number order with nothing between them, so gdb finds each by its size
// alone: 24 of four bytes and 8 of ten make 176 bytes, or 352 digits.
Reply Target::ReadRegisters() const {
  std::string out;
  for (int n = 0; n < RegisterCount; ++n) out += RegisterHex(n);
  return Answer(out);
}

// Walks the data with the same sizes that ReadRegisters writes. Data that ends early at a
// register's border is accepted, and the registers past it keep their values.
Reply Target::WriteRegisters(std::string_view hex) {
  std::vector<uint8_t> bytes;
  if (!FromHex(hex, bytes)) return Error(1);
  size_t at = 0;
  for (int n = 0; n < RegisterCount && at < bytes.size(); ++n) {
    const auto size = static_cast<size_t>(RegisterSize(n));
    if (at + size > bytes.size()) return Error(1);
    SetRegister(n, bytes.data() + at, size);
    at += size;
  }
  return Ok();
}

Reply Target::ReadRegister(std::string_view args) const {
  uint64_t n = 0;
  // The number is hexadecimal: "1f" is the last register and "20" is refused. The range is checked
  // on the 64-bit value, before it is narrowed to int.
  if (!ParseHex(args, n) || n >= RegisterCount) return Error(1);
  return Answer(RegisterHex(static_cast<int>(n)));
}

Reply Target::WriteRegister(std::string_view args) {
  const size_t eq = args.find('=');
  uint64_t n = 0;
  std::vector<uint8_t> bytes;
  // The order of the tests matters: the number is known to be in range before the cast, and the
  // bytes are decoded before SetRegister gets them. "8=00100000" sets EIP to 0x1000.
  if (eq == std::string_view::npos || !ParseHex(args.substr(0, eq), n) || n >= RegisterCount ||
      !FromHex(args.substr(eq + 1), bytes) || !SetRegister(static_cast<int>(n), bytes.data(), bytes.size()))
    return Error(1);
  return Ok();
}

// Reads up to the first byte that has no place in the guest and answers with what it got, so a
// reply shorter than asked tells gdb where memory ends. It is an error when not even the first
// byte can be read.
Reply Target::ReadMemory(std::string_view args) const {
  uint64_t address = 0, length = 0;
  if (!AddressLength(args, address, length)) return Error(1);
  // Cut before the reserve below, so that a huge length in the packet cannot ask for a huge
  // buffer. Two digits a byte let 8192 bytes fill a packet of 16384.
  length = std::min(length, MaxRead);
  std::string out;
  out.reserve(2 * length);
  for (uint64_t i = 0; i < length; ++i) {
    // Each byte is looked up on its own, since code and data are separate memories and the address
    // alone does not say which one is meant.
    const auto place = map_.Place(p_.cpu, address + i);
    if (!place) break;
    const GuestMemory& mem = place->code ? p_.cpu.CodeMemory : p_.cpu.DataMemory;
    out += ToHex(mem.data() + place->offset, 1);
  }
  if (out.empty() && length > 0) return Error(0x14);
  return Answer(out);
}

// Serves both "M", whose data is hex digits, and "X", whose data is the bytes themselves. The
// packet reader has already undone the escapes of the latter.
Reply Target::WriteMemory(std::string_view args, bool binary) {
  const size_t colon = args.find(':');
  uint64_t address = 0, length = 0;
  if (colon == std::string_view::npos || !AddressLength(args.substr(0, colon), address, length)) return Error(1);
  const std::string_view data = args.substr(colon + 1);
  std::vector<uint8_t> bytes;
  if (binary) {
    bytes.assign(data.begin(), data.end());
  } else if (!FromHex(data, bytes)) {
    return Error(1);
  }
  // The loops below run to the length the packet states and index the bytes with it, so the two
  // must agree.
  if (bytes.size() != length) return Error(1);
  // Every byte must land somewhere before any is written.
  for (uint64_t i = 0; i < length; ++i)
    if (!map_.Place(p_.cpu, address + i)) return Error(0x14);
  for (uint64_t i = 0; i < length; ++i) {
    // The lookup can be dereferenced unchecked because the pass above found a place for the same
    // address.
    const GdbPlace place = *map_.Place(p_.cpu, address + i);
    GuestMemory& mem = place.code ? p_.cpu.CodeMemory : p_.cpu.DataMemory;
    mem.data()[place.offset] = bytes[i];
    if (place.code) p_.cpu.CodeChanged();  // the decoded blocks of the old bytes go
  }
  return Ok();
}

// Inserts or removes one of gdb's breakpoints. Both directions can be repeated without harm:
// inserting one that is there and removing one that is not are answered "OK" and change nothing.
Reply Target::Breakpoint(std::string_view args, bool insert) {
  // "TYPE,ADDR,KIND" (conditions after ';' are not taken).
  args = args.substr(0, args.find(';'));
  const size_t comma = args.find(',');
  uint64_t type = 0, address = 0, length = 0;
  if (comma == std::string_view::npos || !ParseHex(args.substr(0, comma), type) ||
      !AddressLength(args.substr(comma + 1), address, length))
    return Error(1);
  // Software and hardware breakpoints alike; write (2), read (3) and access (4) watchpoints.
  if (type > 4) return Empty();
  const bool watch = type >= 2;
  // Types 0 and 1 share one entry, and for them the third field is dropped, as it is a kind and
  // not a length. "1,1000,1" and "0,1000,1" both give the key (0, 0x1000, 0).
  const Key key{static_cast<int>(watch ? type : 0), address, watch ? length : 0};
  if (!insert) {
    const auto it = breaks_.find(key);
    if (it == breaks_.end()) return Ok();  // already gone (removed with the player's own)
    p_.dbg.Remove(it->second);
    breaks_.erase(it);
    return Ok();
  }
  if (breaks_.count(key) != 0) return Ok();
  const auto place = map_.Place(p_.cpu, address);
  // A breakpoint has to lie in code and a watchpoint in data; the wrong memory is refused like an
  // address with no place.
  if (!place || place->code == watch) return Error(0x0e);
  int id = 0;
  if (watch) {
    if (length == 0 || length > 4096) return Error(0x16);
    // The last byte must be in data too and exactly length - 1 past the first, since the player's
    // watch is a single run of offsets. Four bytes from offset 0x100 must end at 0x103.
    const auto end = map_.Place(p_.cpu, address + length - 1);
    if (!end || end->code || end->offset != place->offset + length - 1) return Error(0x0e);
    // Indexed by type - 2, so the order follows the protocol's numbers: 2 write, 3 read, 4 access.
    constexpr WatchAccess Accesses[] = {WatchAccess::Write, WatchAccess::Read, WatchAccess::Both};
    id = p_.dbg.AddWatch(place->offset, static_cast<uint32_t>(length), false, Accesses[type - 2]);
    // Set at the start, it waits for the start-up's data copy.
    if (id != 0) p_.dbg.HoldUntilFirstCall(id);
  } else {
    id = p_.dbg.AddCode(place->offset);
  }
  // An id of 0 means that the player did not take it. Nothing is recorded then, so breaks_ holds
  // real ids alone.
  if (id == 0) return Error(0x0e);
  breaks_[key] = id;
  return Ok();
}

// Counts from the start of gdb's own watchpoint, so the answer lies in the range gdb asked for. A
// watch at gdb address 0x2000 that sits at data offset 0x100 reports a hit at offset 0x102 as
// 0x2002. A watch that is not gdb's, or a hit that begins before the watched range, gets the map's
// address for the offset.
uint64_t Target::WatchAddress(int id, uint32_t offset) const {
  for (const auto& [key, bid] : breaks_) {
    if (bid != id || key.type < 2) continue;
    const auto place = map_.Place(p_.cpu, key.address);
    if (place && offset >= place->offset) return key.address + (offset - place->offset);
  }
  return map_.DataAddress(offset);
}

// Removes what breaks_ records and nothing else, so the breakpoints that the player set without
// gdb stay.
void Target::ForgetBreakpoints() {
  const Breakpoints::ArmOnce once(p_.dbg);
  for (const auto& [key, id] : breaks_) p_.dbg.Remove(id);
  breaks_.clear();
}

Reply Target::VCont(std::string_view args) {
  if (args == "?") return Answer("vCont;c;C;s;S");
  if (args.empty() || args[0] != ';') return Error(1);
  // One thread: the first action is the one for it.
  const std::string_view action = args.substr(1, args.find_first_of(":;", 1) - 1);
  // ";c:1;s" leaves "c" here and ";C05" leaves "C05"; a lone ";" leaves nothing.
  if (action.empty()) return Error(1);
  switch (action[0]) {
    case 'c':
    case 'C': return Resuming(Resume::Continue);
    case 's':
    case 'S': return Resuming(Resume::Step);
    default: return Empty();
  }
}

// Hands out the description in pieces. gdb asks again from a later offset as long as the answer
// begins with "m"; "l" marks the last piece, and an offset at or past the end gets a bare "l".
Reply Target::Features(std::string_view args) const {
  // "target.xml:OFFSET,LENGTH"
  constexpr std::string_view Annex = "target.xml:";
  if (!StartsWith(args, Annex)) return Answer("E00");
  uint64_t offset = 0, length = 0;
  if (!AddressLength(args.substr(Annex.size()), offset, length)) return Error(1);
  const std::string_view xml = TargetXml();
  if (offset >= xml.size()) return Answer("l");
  // One byte of the payload is kept for the "m" or "l" in front.
  length = std::min<uint64_t>(length, MaxPayload - 1);
  const std::string_view part = xml.substr(offset, length);
  const bool last = offset + part.size() >= xml.size();
  return Answer((last ? "l" : "m") + std::string(part));
}

Reply Target::MonitorCommand(std::string_view hex) {
  std::vector<uint8_t> bytes;
  if (!FromHex(hex, bytes)) return Error(1);
  std::string output;
  // The command comes as hex digits and its output goes back the same way. No output is answered
  // with "OK", because an empty reply would read as a packet that is not supported.
  if (!control_.Monitor(std::string(bytes.begin(), bytes.end()), output)) {
    output = "unknown monitor command; try: monitor help\n";
  }
  if (output.empty()) return Ok();
  return Answer(ToHex(output));
}

Reply Target::Query(std::string_view packet) {
  // Matched by its beginning, as gdb's own feature list follows the name. PacketSize is
  // hexadecimal: 16384 is sent as "4000".
  if (StartsWith(packet, "qSupported")) {
    std::string features = "PacketSize=" + HexPlainLower(MaxPayload) +
                           ";qXfer:features:read+;swbreak+;hwbreak+;vContSupported+;QStartNoAckMode+";
    // Offered under the same condition that Handle checks before it takes "bc" and "bs".
    if (control_.Reversible()) features += ";ReverseStep+;ReverseContinue+";
    return Answer(features);
  }
  // "1" says that gdb attached to a running process, so on quitting it detaches instead of killing
  // the guest.
  if (packet == "qAttached" || StartsWith(packet, "qAttached:")) return Answer("1");
  // The one thread has number 1; the follow-up query gets "l", the end of the list.
  if (packet == "qfThreadInfo") return Answer("m1");
  if (packet == "qsThreadInfo") return Answer("l");
  if (packet == "qC") return Answer("QC1");
  if (packet == "qSymbol::") return Ok();
  if (StartsWith(packet, "qXfer:features:read:")) return Features(packet.substr(20));
  if (StartsWith(packet, "qRcmd,")) return MonitorCommand(packet.substr(6));
  if (packet == "QStartNoAckMode") {
    // The flag goes to the Stub, which still acknowledges this packet and sends its "OK" before it
    // turns acknowledgements off.
    Reply r = Ok();
    r.noAck = true;
    return r;
  }
  return Empty();
}

// Most significant digit first and without leading zeros, unlike register values. The loop runs at
// least once, so that 0 gives "0".
std::string Target::HexPlainLower(uint64_t value) {
  static const char* const Digits = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), Digits[value & 15]);
    value >>= 4;
  } while (value != 0);
  return out;
}

Reply Target::Handle(std::string_view packet) {
  if (packet.empty()) return Empty();
  const std::string_view args = packet.substr(1);
  switch (packet[0]) {
    case '?': return Answer(lastStop_);
    case 'g': return ReadRegisters();
    case 'G': return WriteRegisters(args);
    case 'p': return ReadRegister(args);
    case 'P': return WriteRegister(args);
    case 'm': return ReadMemory(args);
    case 'M': return WriteMemory(args, false);
    case 'X': return WriteMemory(args, true);
    case 'Z': return Breakpoint(args, true);
    case 'z': return Breakpoint(args, false);
    case 'c':
    // The first letter decides alone: "C05" resumes just as "c" does, without delivering the
    // signal.
    case 'C': return Resuming(Resume::Continue);
    case 's':
    case 'S': return Resuming(Resume::Step);
    case 'b':
      if (!control_.Reversible() || (args != "c" && args != "s")) return Empty();
      return Resuming(args == "c" ? Resume::ReverseContinue : Resume::ReverseStep);
    case 'D':
      // The breakpoints go before the guest is let run again, since nobody would be there to
      // answer a stop at one of them.
      ForgetBreakpoints();
      return Resuming(Resume::Detach, "OK");
    case 'k': return Resuming(Resume::Kill);
    case 'H': return Ok();
    case 'T': return args == "1" || args == "p1.1" ? Ok() : Error(1);
    case 'q':
    case 'Q': return Query(packet);
    case 'v':
      // The five characters of the name are cut off, which leaves "?" or the list of actions from
      // its ";" on.
      if (StartsWith(packet, "vCont")) return VCont(packet.substr(5));
      if (StartsWith(packet, "vKill")) return Resuming(Resume::Kill, "OK");
      return Empty();
    default: return Empty();
  }
}

// The order sets which reason wins when several hold: the end of the guest, then a new hit, then
// ^C, then a plain trap. A hit leaves `interrupted` set, so the ^C is still there for a later
// call.
Stop StopOf(const System& p, const Target& target, uint64_t& seenHits, bool& interrupted) {
  if (p.Ended()) return Stop::ExitedWith(p.ExitStatus());
  if (p.dbg.HitSerial() != seenHits && p.dbg.LastHit()) {
    // Marked as seen, so that the same hit is not reported again at the next stop, for instance
    // after a single step.
    seenHits = p.dbg.HitSerial();
    const BreakHit& hit = *p.dbg.LastHit();
    if (hit.kind == BreakKind::Code) return Stop::BreakpointHit(hit.id);
    if (hit.kind == BreakKind::Watch) {
      // A write that an access watchpoint saw is "awatch" too: gdb shows the old and new value.
      const Stop::Access access = hit.access == WatchAccess::Both ? Stop::Both
                                  : hit.read                      ? Stop::Read
                                                                  : Stop::Write;
      return Stop::WatchAt(target.WatchAddress(hit.id, hit.writeAddress), access);
    }
  }
  if (interrupted) {
    interrupted = false;
    return Stop::Signalled(2);
  }
  return Stop::Signalled(5);
}

// The text is kept before it is returned, so "?" repeats the latest stop; until there is one it
// gives the initial "S05".
std::string Target::StopReply(const Stop& stop) {
  auto hex2 = [](int v) {
    // Two digits hold one byte, so an exit code is cut to its low eight bits: 256 is sent as "00"
    // and -1 as "ff".
    const uint8_t b = static_cast<uint8_t>(v);
    return ToHex(&b, 1);
  };
  std::string reply;
  switch (stop.kind) {
    case Stop::Exited: reply = "W" + hex2(stop.exitCode); break;
    case Stop::Signal: reply = "T" + hex2(stop.signal) + "thread:1;"; break;
    case Stop::Breakpoint: {
      // gdb takes a swbreak stop at an address where it has no breakpoint of its own for
      // one it has just removed, and goes on: a breakpoint of the player's own (--break,
      // the panel) stops it as a plain trap.
      const bool gdbs = std::any_of(breaks_.begin(), breaks_.end(),
                                    [&](const auto& b) { return b.second == stop.breakId && b.first.type == 0; });
      reply = gdbs ? "T05thread:1;swbreak:;" : "T05thread:1;";
      break;
    }
    case Stop::Watch: {
      // Indexed by Stop::Access, so the order must stay that of the enum: Write, Read, Both.
      static constexpr const char* Names[] = {"watch:", "rwatch:", "awatch:"};
      reply = std::string("T05thread:1;") + Names[stop.access] + HexPlainLower(stop.address) + ";";
      break;
    }
    case Stop::HistoryBegin: reply = "T05thread:1;replaylog:begin;"; break;
    case Stop::HistoryEnd: reply = "T05thread:1;replaylog:end;"; break;
  }
  lastStop_ = reply;
  return reply;
}

}  // namespace zavik::gdb
