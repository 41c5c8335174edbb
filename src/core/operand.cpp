/*
 * Keeps the refusal used by the word-width ReadOperands out of line.
 */
#include "core/operand.h"

#include "core/unsupported.h"

namespace zavik {

void WordRegisterSourceUnsupported(Cpu& m) {
  Unsupported(m, "a 16-bit register source in the r/m field");
}

}  // namespace zavik
