#include "core/unsupported.h"

#include "console/format.h"
#include "core/ending.h"
#include "player.h"

namespace zavik {

namespace {

// "66 F7 F9 ..." : the prefixes in force, then the instruction's first six bytes.
std::string InstructionText(const Machine& m) {
  std::string s;
  for (int prefix : {m.SegOverride, m.RepPrefix, m.OpSizePrefix, m.AddrSizePrefix})
    if (prefix) s += Hex(static_cast<uint32_t>(prefix), 2) + " ";
  for (int i = 0; i < 6; ++i) s += (i ? " " : "") + Hex(m.InstrBytes[i], 2);
  return s;
}

std::string Reason(const Machine& m, const std::string& what) {
  return "unsupported instruction " + InstructionText(m) + " ... at " + Hex(m.InstrStart, 8) + ": " + what;
}

}  // namespace

void Unsupported(Player& p, const std::string& what) { EndAtOnce(p, Reason(p.m, what)); }

void UnsupportedWithBox(Player& p, const std::string& text, const std::string& what) {
  EndAtOnceWithBox(p, text, BoxIcon::None, Reason(p.m, what));
}

}  // namespace zavik
