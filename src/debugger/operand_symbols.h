// Names for the addresses in a disassembled instruction's operands: a memory operand
// with a plain displacement ("[0x2c]", "ds:[0x2c]") names the data symbol there, as the
// debugger's listings show it after the instruction ("mov eax, [0x2c]  ; counter").
#pragma once

#include <string>

#include "debugger/symbols.h"

namespace zavik {

// The data symbols of the instruction text's absolute memory operands, ", " between
// them, or "" when it has none that a symbol names.
std::string OperandSymbols(const std::string& text, const SymbolTable& symbols);

}  // namespace zavik
