// Dispatch of one instruction on its first byte to its instruction group.
#pragma once

#include <array>

#include "core/operand.h"
#include "player.h"

namespace zavik {

using InstructionHandler = void (*)(Player&);

// The handler of every first byte (see HandlerFor in decoder.cpp).
extern const std::array<InstructionHandler, 256> HandlerTable;
// The same for an instruction with no prefix active, by the address form of the byte that
// follows the first: the handlers that take a ModR/M byte there are compiled for its form.
extern const std::array<std::array<InstructionHandler, 256>, AddressFormCount> PlainHandlerTable;

// The address form of every ModR/M byte.
inline constexpr std::array<uint8_t, 256> AddressFormTable = [] {
  std::array<uint8_t, 256> forms{};
  for (int modrm = 0; modrm < 256; ++modrm) forms[modrm] = static_cast<uint8_t>(AddressFormOf(static_cast<uint8_t>(modrm)));
  return forms;
}();

// Runs the instruction whose bytes are in InstrBytes; EIP is one past the first byte.
inline void Execute(Player& p) { HandlerTable[p.m.InstrBytes[0]](p); }
// The same for an instruction with no prefix active.
inline void ExecutePlain(Player& p) {
  const auto& bytes = p.m.InstrBytes;
  PlainHandlerTable[AddressFormTable[bytes[1]]][bytes[0]](p);
}

}  // namespace zavik
