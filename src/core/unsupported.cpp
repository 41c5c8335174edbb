/*
 * Builds one reason text from the machine's prefix fields, instruction bytes and address, and ends
 * the program with it, after a message box in one of the two cases.
 */
#include "core/unsupported.h"

#include "core/cpu.h"
#include "core/ending.h"
#include "core/hex.h"

namespace zavik {

namespace {

// "66 F7 F9 ..." : the prefixes in force, then the instruction's first six bytes.
std::string InstructionText(const Machine& m) {
  std::string s;
  // A prefix field of zero means no such prefix and adds nothing.
  for (int prefix : {m.SegOverride, m.RepPrefix, m.OpSizePrefix, m.AddrSizePrefix})
    if (prefix) s += Hex(static_cast<uint32_t>(prefix), 2) + " ";
  for (int i = 0; i < 6; ++i) s += (i ? " " : "") + Hex(m.InstrBytes[i], 2);
  return s;
}

std::string Reason(const Machine& m, const std::string& what) {
  return "unsupported instruction " + InstructionText(m) + " ... at " + Hex(m.InstrStart, 8) + ": " + what;
}

}  // namespace

void Unsupported(Cpu& m, const std::string& what) { EndAtOnce(Reason(m, what)); }

void UnsupportedWithBox(Cpu& m, const std::string& text, const std::string& what) {
  // Built once, so the box and the ending carry the same reason.
  const std::string reason = Reason(m, what);
  m.bus->EndingBox(m, text, reason);
  EndAtOnce(reason);
}

}  // namespace zavik
