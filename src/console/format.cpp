/*
 * Turns machine state into the console's fixed text. RegisterDump and EipListing build whole
 * strings from the Cpu, while the Append functions add single trace lines to a string the log
 * supplies. CompareTrace formats nothing: it stores the numbers in the log, which calls the Append
 * functions when a line is read.
 */
#include "console/format.h"

#include <cstdio>

#include "console/console.h"
#include "console/system.h"
#include "core/cpu.h"

namespace zavik {

namespace {

const char* Bit(uint32_t flags, uint32_t mask) { return (flags & mask) ? "1" : "0"; }

// The last `digits` (at most 8) upper-case hexadecimal digits of the value.
void AppendHex(std::string& out, uint32_t value, int digits) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  char buf[8];
  // Fills from the right, taking the low four bits each time; higher digits are lost, so 0x12345
  // with 3 digits gives "345".
  for (int i = digits - 1; i >= 0; --i, value >>= 4) buf[i] = Digits[value & 0xF];
  out.append(buf, digits);
}

// Gives the same text as FlagDigits but appends straight to the caller's string; the two have to
// change together.
void AppendFlagDigits(std::string& out, uint32_t f) {
  out += "(CF:";
  out += Bit(f, CF);
  out += ",ZF:";
  out += Bit(f, ZF);
  out += ",SF:";
  out += Bit(f, SF);
  out += ",OF:";
  out += Bit(f, OF);
  out += ')';
}

std::string FlagDigits(uint32_t f) {
  return std::string("(CF:") + Bit(f, CF) + ",ZF:" + Bit(f, ZF) + ",SF:" + Bit(f, SF) +
         ",OF:" + Bit(f, OF) + ")";
}

}  // namespace

std::string RegisterDump(const System& p, const std::string& message) {
  const Machine& m = p.cpu;
  auto r = [&](int i) { return Hex(static_cast<uint32_t>(m.Regs[i]), 8); };
  auto s = [&](int i) { return Hex(static_cast<uint32_t>(m.SegRegs[i]), 4); };
  // D10: the count's decimal text with "000000000" in front, cut to its last 10 characters.
  std::string count = "000000000" + std::to_string(m.InstrCount);
  // Nine zeros and at least one digit make the length 10 or more, so the subtraction cannot wrap;
  // 42 becomes "0000000042".
  count = count.substr(count.size() - 10);
  std::string out = message + "\r\n";
  out += "EAX:" + r(EAX) + " ECX:" + r(ECX) + " EDX:" + r(EDX) + " EBX:" + r(EBX) + "\r\n";
  out += "ESP:" + r(ESP) + " EBP:" + r(EBP) + " ESI:" + r(ESI) + " EDI:" + r(EDI) + "\r\n";
  out += "CS:" + s(CS) + " DS:" + s(DS) + " ES:" + s(ES) + " FS:" + s(FS) + " GS:" + s(GS) +
         " SS:" + s(SS) + "\r\n";
  out += "EFLAGS:" + Hex(m.EFLAGS, 6) + FlagDigits(m.EFLAGS) + "\r\n";
  // The last line has no line break, since Log::Prepend would keep a trailing one as an extra
  // empty line.
  out += "EIP:" + Hex(m.InstrStart, 8) + " NEW:" + Hex(m.EIP, 8) +
         " LIST:" + Hex(m.InstrStart - 72, 8) + " IPS:" + count;
  return out;
}

void LogWithRegisters(System& p, const std::string& message) {
  p.con.Log.Prepend(RegisterDump(p, message));
}

void AppendComparisonLine(std::string& out, uint32_t a, uint32_t b, uint32_t result) {
  out += "CMP ";
  AppendHex(out, a, 8);
  out += ',';
  AppendHex(out, b, 8);
  out += "\u2192";
  AppendHex(out, result, 8);
}

void AppendFlagsLine(std::string& out, uint32_t flags, uint32_t list, int32_t count) {
  out += "EFL: 3";
  // Three digits keep only bits 0 to 11 of the masked value: flags 0x246 leave 0x046, and the line
  // starts "EFL: 3046".
  AppendHex(out, flags & 0xF08C7, 3);
  AppendFlagDigits(out, flags);
  out += " at ";
  AppendHex(out, list, 8);
  out += " IPS:";
  out += std::to_string(count);
}

// The log keeps the numbers; the lines are made when they are shown or written.
void CompareTrace(System& p, uint32_t a, uint32_t b, uint32_t result) {
  const Machine& m = p.cpu;
  // The log puts the newest on top, so storing the flags first leaves the comparison above them.
  // Yield comes last because it may throw, and by then both entries are stored.
  p.con.Log.PrependFlags(m.EFLAGS, m.InstrStart - 72, m.InstrCount);
  p.con.Log.PrependComparison(a, b, result);
  Yield(p);
}

std::string EipListing(const System& p) {
  const Machine& m = p.cpu;
  std::string out;
  for (int i = 1; i <= 128; ++i) {
    // The trace is a ring of 128 and the mask wraps the index: with EipTraceNext 0, i = 1 reads
    // slot 127. At i = 128 it reads the slot at EipTraceNext itself, the oldest.
    uint32_t e = m.EipTrace[(m.EipTraceNext - i) & 127];
    std::string first = " -" + std::to_string(i);
    // Widened to 64 bits so that subtracting i cannot overflow. Only the last six characters are
    // shown: 1234566 appears as "234566", 999 as "   999".
    std::string second = "     " + std::to_string(static_cast<int64_t>(m.InstrCount) - i);
    out += "\r\n";
    out += first.substr(first.size() > 4 ? first.size() - 4 : 0);
    out += ":";
    out += second.substr(second.size() > 6 ? second.size() - 6 : 0);
    out += ":" + Hex(e, 8) + " (LIST:" + Hex(e - 72, 8) + ")";
  }
  return out;
}

}  // namespace zavik
