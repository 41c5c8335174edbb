// Dispatch of one instruction on its first byte to its instruction group.
#pragma once

#include <array>

#include "core/cpu.h"
#include "core/hot.h"
#include "core/operand.h"

namespace zavik {

// Runs one instruction, given EIP on entry (one past the first opcode byte), and returns
// EIP as the instruction leaves it.
using InstructionHandler = uint32_t (*)(Cpu&, uint32_t eip);

// The handler of every first byte (see HandlerFor in decoder.cpp).
ZAVIK_INTERNAL extern const std::array<InstructionHandler, 256> HandlerTable;
// The same for an instruction with no prefix active, one row of 256 per address form of
// the byte that follows the first: the handlers that take a ModR/M byte there are
// compiled for its form.
ZAVIK_INTERNAL extern const std::array<InstructionHandler, AddressFormCount * 256> PlainHandlerTable;

// The handler of a second opcode byte after 0x0F.
InstructionHandler TwoByteHandler(uint8_t second);

// The start of the row of PlainHandlerTable for every ModR/M byte.
inline constexpr std::array<uint16_t, 256> PlainRowTable = [] {
  std::array<uint16_t, 256> rows{};
  for (int modrm = 0; modrm < 256; ++modrm)
    rows[modrm] = static_cast<uint16_t>(AddressFormOf(static_cast<uint8_t>(modrm)) * 256);
  return rows;
}();

// The pair of tables an instruction is dispatched through: the row of handlers picked by
// the second byte, then the handler by the first. With no prefix active, PlainRowTable and
// PlainHandlerTable; with one, a single row of HandlerTable.
struct Dispatch {
  const uint16_t* rows;
  const InstructionHandler* handlers;
};

inline constexpr std::array<uint16_t, 256> SingleRowTable{};

// The pair of a profile: the dispatch with no prefix active and with one. The legacy
// rules have a row per address form for the plain case; the 80386 profile has one table.
struct DispatchTables {
  Dispatch plain;
  Dispatch prefixed;
};

// The 80386 profile's table of first bytes (core/instructions/i386/table.cpp).
ZAVIK_INTERNAL extern const std::array<InstructionHandler, 256> I386HandlerTable;
// Its handler of a second opcode byte after 0x0F.
InstructionHandler I386TwoByteHandler(uint8_t second);
extern const DispatchTables I386Dispatch;

// The tables of `profile`.
const DispatchTables& TablesFor(Profile profile);
// Sets the machine's profile and the handler tables that go with it.
void SelectProfile(Cpu& m, Profile profile);

inline Dispatch DispatchFor(const DispatchTables& tables, bool prefixed) {
  return prefixed ? tables.prefixed : tables.plain;
}

// Runs the instruction whose bytes are in InstrBytes; EIP is `eip`, one past the first
// byte. Returns EIP after the instruction.
inline uint32_t Execute(Cpu& m, Dispatch d, uint32_t eip) {
  const auto& bytes = m.InstrBytes;
  return d.handlers[size_t{d.rows[bytes[1]]} + bytes[0]](m, eip);
}

}  // namespace zavik
