#include "core/operand.h"

#include "core/unsupported.h"

namespace zavik {

void AddressSizeUnsupported(Player& p) {
  UnsupportedWithBox(p, "address size error. not support 16bit address.", "16-bit addressing (0x67)");
}

void WordRegisterSourceUnsupported(Player& p) {
  Unsupported(p, "a 16-bit register source in the r/m field");
}

}  // namespace zavik
