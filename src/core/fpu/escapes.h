// The x87 instructions: the handlers of the escape opcodes 0xD8-0xDF and of FWAIT (0x9B),
// with the core's handler signature (core/decoder.h). Only the 80386 profile's table holds
// them (core/instructions/i386/table.cpp); a legacy image keeps its undefined opcodes there.
// An encoding the 387 does not define stops the run as the profile's invalid opcodes do.
#pragma once

#include <cstdint>

#include "core/decoder.h"

namespace zavik::fpu {

uint32_t EscapeD8(Cpu& m, uint32_t eip);  // arithmetic and compares, ST(i) or m32 real
uint32_t EscapeD9(Cpu& m, uint32_t eip);  // loads, stores, constants, the one-operand group, environment
uint32_t EscapeDA(Cpu& m, uint32_t eip);  // m32 integer arithmetic, FCMOVB/E/BE/U, FUCOMPP
uint32_t EscapeDB(Cpu& m, uint32_t eip);  // m32 integer and m80 real load/store, FCMOVNcc, FNCLEX, FNINIT, FCOMI
uint32_t EscapeDC(Cpu& m, uint32_t eip);  // arithmetic into ST(i), m64 real
uint32_t EscapeDD(Cpu& m, uint32_t eip);  // m64 real load/store, FRSTOR, FNSAVE, FNSTSW m16, FFREE, FST(P) ST(i), FUCOM
uint32_t EscapeDE(Cpu& m, uint32_t eip);  // popping arithmetic, m16 integer arithmetic, FCOMPP
uint32_t EscapeDF(Cpu& m, uint32_t eip);  // m16/m64 integer, BCD, FNSTSW AX, FCOMIP/FUCOMIP
uint32_t Wait(Cpu& m, uint32_t eip);      // 0x9B FWAIT

// The handler of an escape opcode 0xD8-0xDF or of 0x9B; nullptr for any other byte.
InstructionHandler EscapeHandler(uint8_t opcode);

}  // namespace zavik::fpu
