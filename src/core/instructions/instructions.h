// The instruction handlers, by group. Each runs the instruction whose bytes are in
// InstrBytes, with EIP one past the first opcode byte on entry (two past for the 0x0F
// forms), which it also receives as `eip`. It computes the EIP it leaves from `eip` (the
// bytes it consumes, or the target of a transfer), stores it with LeaveAt (before the
// steps that may log a fault, where the fault entry shows EIP past the instruction) and
// returns it, so that the loop fetches the next instruction without reading EIP back from
// memory. Only a handler whose callee decides where execution goes (a system call, a far
// call through memory) returns m.EIP after that callee.
//
// Adding an instruction:
// 1. Declare its handler below in its group, with the opcodes it serves:
//      uint32_t Name(Cpu& m, uint32_t eip);  // 0xNN
//    A handler that decodes a ModR/M byte and runs often takes `template <int A = AnyForm>`
//    and decodes with DecodeOperand<A>; one that is compiled per opcode or condition takes
//    that number as a template parameter too.
// 2. Define it in the group's file (core/instructions/<group>.cpp) and, for a template,
//    instantiate it there: ZAVIK_ADDRESS_FORMS(Name) for the address forms (after the
//    other parameters: ZAVIK_ADDRESS_FORMS(Name, 0x80)), ZAVIK_CONDITIONS(Name) for the
//    sixteen conditions.
// 3. Add its line to HandlerFor (or TwoByteHandlerFor for 0x0F xx) in core/decoder.cpp,
//    under its group; an address-form handler is named there as Name<A>.
// 4. Give it a row of cases in tests/core/<group>_test.cpp and, where the reference CPU
//    runs it, an encoding in tests/diff/encodings.cpp.
#pragma once

#include "core/operand.h"

namespace zavik {

struct Cpu;

// Stores EIP after the instruction and returns it, for the loop's next fetch.
ZAVIK_HOT uint32_t LeaveAt(Machine& m, uint32_t next) {
  m.EIP = next;
  return next;
}

// A handler template whose last parameter is an address form (see AddressForm) is
// compiled for AnyForm, which the prefixed instructions and the general paths use, and
// for each form, which the decoder's table of plain instructions picks by the ModR/M
// byte. This instantiates H<args..., form> for all of them.
#define ZAVIK_ADDRESS_FORMS(H, ...)                                      \
  template uint32_t H<__VA_ARGS__ __VA_OPT__(, ) AnyForm>(Cpu&, uint32_t);      \
  template uint32_t H<__VA_ARGS__ __VA_OPT__(, ) RegisterForm>(Cpu&, uint32_t); \
  template uint32_t H<__VA_ARGS__ __VA_OPT__(, ) BaseForm>(Cpu&, uint32_t);     \
  template uint32_t H<__VA_ARGS__ __VA_OPT__(, ) OffsetForm>(Cpu&, uint32_t);   \
  template uint32_t H<__VA_ARGS__ __VA_OPT__(, ) Base8Form>(Cpu&, uint32_t);    \
  template uint32_t H<__VA_ARGS__ __VA_OPT__(, ) Base32Form>(Cpu&, uint32_t);   \
  template uint32_t H<__VA_ARGS__ __VA_OPT__(, ) Sib0Form>(Cpu&, uint32_t);     \
  template uint32_t H<__VA_ARGS__ __VA_OPT__(, ) Sib8Form>(Cpu&, uint32_t);     \
  template uint32_t H<__VA_ARGS__ __VA_OPT__(, ) Sib32Form>(Cpu&, uint32_t);

// A handler template on a condition code (the low four bits of a Jcc or SETcc opcode):
// this instantiates H<0x0> to H<0xF>.
#define ZAVIK_CONDITIONS(H)                                                        \
  template uint32_t H<0x0>(Cpu&, uint32_t); template uint32_t H<0x1>(Cpu&, uint32_t); \
  template uint32_t H<0x2>(Cpu&, uint32_t); template uint32_t H<0x3>(Cpu&, uint32_t); \
  template uint32_t H<0x4>(Cpu&, uint32_t); template uint32_t H<0x5>(Cpu&, uint32_t); \
  template uint32_t H<0x6>(Cpu&, uint32_t); template uint32_t H<0x7>(Cpu&, uint32_t); \
  template uint32_t H<0x8>(Cpu&, uint32_t); template uint32_t H<0x9>(Cpu&, uint32_t); \
  template uint32_t H<0xA>(Cpu&, uint32_t); template uint32_t H<0xB>(Cpu&, uint32_t); \
  template uint32_t H<0xC>(Cpu&, uint32_t); template uint32_t H<0xD>(Cpu&, uint32_t); \
  template uint32_t H<0xE>(Cpu&, uint32_t); template uint32_t H<0xF>(Cpu&, uint32_t);

// Prefixes (prefixes.cpp).
uint32_t SegmentOverridePrefix(Cpu& m, uint32_t eip);
uint32_t OperandSizePrefix(Cpu& m, uint32_t eip);
uint32_t AddressSizePrefix(Cpu& m, uint32_t eip);
uint32_t RepeatPrefix(Cpu& m, uint32_t eip);

// Data movement (movement.cpp).
// Form is the opcode's low two bits (width and direction).
template <int Form, int A = AnyForm> uint32_t MovRm(Cpu& m, uint32_t eip);  // 0x88-0x8B
uint32_t MovFromSegment(Cpu& m, uint32_t eip);   // 0x8C
template <int A = AnyForm> uint32_t Lea(Cpu& m, uint32_t eip);  // 0x8D
uint32_t MovToSegment(Cpu& m, uint32_t eip);     // 0x8E
uint32_t XchgRm(Cpu& m, uint32_t eip);           // 0x86, 0x87
uint32_t XchgAccumulator(Cpu& m, uint32_t eip);  // 0x90-0x97
uint32_t MovDirectOffset(Cpu& m, uint32_t eip);  // 0xA0-0xA3
uint32_t MovByteImmediate(Cpu& m, uint32_t eip);     // 0xB0-0xB7
uint32_t MovDwordImmediate(Cpu& m, uint32_t eip);    // 0xB8-0xBF
template <int Wide, int A = AnyForm> uint32_t MovRmImmediate(Cpu& m, uint32_t eip);  // 0xC6, 0xC7
uint32_t Cwde(Cpu& m, uint32_t eip);             // 0x98
uint32_t Cdq(Cpu& m, uint32_t eip);              // 0x99
template <int Second> uint32_t MovExtend(Cpu& m, uint32_t eip);  // 0x0F 0xB6, 0xB7, 0xBE, 0xBF

// Stack (stack.cpp).
uint32_t PushSegment(Cpu& m, uint32_t eip);      // 0x06, 0x0E, 0x16, 0x1E
uint32_t PopSegment(Cpu& m, uint32_t eip);       // 0x07, 0x17, 0x1F
uint32_t PushRegister(Cpu& m, uint32_t eip);     // 0x50-0x57
uint32_t PopRegister(Cpu& m, uint32_t eip);      // 0x58-0x5F
uint32_t PushAll(Cpu& m, uint32_t eip);          // 0x60
uint32_t PopAll(Cpu& m, uint32_t eip);           // 0x61
uint32_t PushDwordImmediate(Cpu& m, uint32_t eip);   // 0x68
uint32_t PushByteImmediate(Cpu& m, uint32_t eip);    // 0x6A
uint32_t PopRm(Cpu& m, uint32_t eip);            // 0x8F
uint32_t PushFlags(Cpu& m, uint32_t eip);        // 0x9C
uint32_t PopFlags(Cpu& m, uint32_t eip);         // 0x9D
uint32_t EnterFrame(Cpu& m, uint32_t eip);       // 0xC8
uint32_t LeaveFrame(Cpu& m, uint32_t eip);       // 0xC9
// The 0xFE/0xFF group's sub-operations get the decoded operand and its r/m value.
void PushRm(Cpu& m, uint32_t value);  // 0xFE /6, 0xFF /6

// Two-operand arithmetic and logic (arithmetic.cpp).
// K is the operation: opcode >> 3 (0 ADD, 1 OR, 2 ADC, 3 SBB, 4 AND, 5 SUB, 6 XOR, 7 CMP);
// Form the opcode's low two bits (width and direction).
template <int K, int Form, int A = AnyForm> uint32_t ArithmeticRm(Cpu& m, uint32_t eip);  // K*8 + Form
// Wide is the opcode's bit 0; Plain: no prefix is active.
template <int K, int Wide, bool Plain = false> uint32_t ArithmeticAccumulator(Cpu& m, uint32_t eip);  // K*8 + 4, 5
template <int Opcode, int A = AnyForm> uint32_t ArithmeticImmediate(Cpu& m, uint32_t eip);  // 0x80-0x83
template <int A = AnyForm> uint32_t TestRm(Cpu& m, uint32_t eip);  // 0x84, 0x85
uint32_t TestAccumulator(Cpu& m, uint32_t eip);       // 0xA8, 0xA9
// R is the register: the opcode's low three bits.
template <int R> uint32_t IncRegister(Cpu& m, uint32_t eip);  // 0x40-0x47
template <int R> uint32_t DecRegister(Cpu& m, uint32_t eip);  // 0x48-0x4F

// Unary, multiply and divide (unary.cpp).
template <int A = AnyForm> uint32_t UnaryGroup(Cpu& m, uint32_t eip);  // 0xF6, 0xF7
template <int A = AnyForm> uint32_t IncDecGroup(Cpu& m, uint32_t eip);  // 0xFE, 0xFF
uint32_t ImulImmediate(Cpu& m, uint32_t eip);         // 0x69, 0x6B
uint32_t ImulRm(Cpu& m, uint32_t eip);                // 0x0F 0xAF

// Shifts and rotates (shifts.cpp).
template <int Opcode, int A = AnyForm> uint32_t ShiftGroup(Cpu& m, uint32_t eip);  // 0xC0, 0xC1, 0xD0-0xD3

// Control transfer (control.cpp).
// C is the condition: the low four bits of the opcode.
template <int C> uint32_t JccShort(Cpu& m, uint32_t eip);  // 0x70-0x7F
template <int C> uint32_t JccNear(Cpu& m, uint32_t eip);   // 0x0F 0x80-0x8F
uint32_t Setcc(Cpu& m, uint32_t eip);                 // 0x0F 0x90-0x9F
uint32_t JmpShort(Cpu& m, uint32_t eip);              // 0xEB
uint32_t JmpNear(Cpu& m, uint32_t eip);               // 0xE9
uint32_t JmpFar(Cpu& m, uint32_t eip);                // 0xEA
uint32_t CallNear(Cpu& m, uint32_t eip);              // 0xE8
uint32_t Ret(Cpu& m, uint32_t eip);                   // 0xC3
uint32_t LoopCounted(Cpu& m, uint32_t eip);           // 0xE0-0xE2
uint32_t Jecxz(Cpu& m, uint32_t eip);                 // 0xE3
uint32_t CallFarGate(Cpu& m, uint32_t eip);           // 0x9A
void CallRm(Cpu& m, uint32_t target);          // 0xFF /2
void CallFarRm(Cpu& m, const OperandRef& op);  // 0xFF /3
uint32_t JmpFarRm(Cpu& m, uint32_t eip);                         // 0xFF /5

// String instructions (strings.cpp).
uint32_t Movs(Cpu& m, uint32_t eip);                  // 0xA4, 0xA5
uint32_t Cmps(Cpu& m, uint32_t eip);                  // 0xA6, 0xA7
uint32_t Stos(Cpu& m, uint32_t eip);                  // 0xAA, 0xAB
uint32_t Lods(Cpu& m, uint32_t eip);                  // 0xAC, 0xAD
uint32_t Scas(Cpu& m, uint32_t eip);                  // 0xAE, 0xAF

// Port I/O, flags, breakpoints and undefined opcodes (system.cpp).
uint32_t PortIn(Cpu& m, uint32_t eip);                // 0xEC, 0xED
uint32_t PortOut(Cpu& m, uint32_t eip);               // 0xEE, 0xEF
uint32_t FlagInstruction(Cpu& m, uint32_t eip);       // 0xF8-0xFD
uint32_t Breakpoint(Cpu& m, uint32_t eip);            // 0xCC
uint32_t Halt(Cpu& m, uint32_t eip);                  // 0xF4
uint32_t CompressedImageStop(Cpu& m, uint32_t eip);   // 0xFE /7, 0xFF /7
uint32_t UndefinedOpcode(Cpu& m, uint32_t eip);

}  // namespace zavik
