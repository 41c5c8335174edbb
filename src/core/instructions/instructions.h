// The instruction handlers, by group. Each runs the instruction whose bytes are in
// InstrBytes, with EIP one past the first opcode byte on entry (two past for the 0x0F
// forms); it adds the bytes it consumes to EIP or replaces EIP when it transfers control.
#pragma once

#include "core/operand.h"

namespace zavik {

struct Player;

// A handler template whose last parameter is an address form (see AddressForm) is
// compiled for AnyForm, which the prefixed instructions and the general paths use, and
// for each form, which the decoder's table of plain instructions picks by the ModR/M
// byte. This instantiates H<args..., form> for all of them.
#define ZAVIK_ADDRESS_FORMS(H, ...)                                  \
  template void H<__VA_ARGS__ __VA_OPT__(, ) AnyForm>(Player&);      \
  template void H<__VA_ARGS__ __VA_OPT__(, ) RegisterForm>(Player&); \
  template void H<__VA_ARGS__ __VA_OPT__(, ) BaseForm>(Player&);     \
  template void H<__VA_ARGS__ __VA_OPT__(, ) OffsetForm>(Player&);   \
  template void H<__VA_ARGS__ __VA_OPT__(, ) Base8Form>(Player&);    \
  template void H<__VA_ARGS__ __VA_OPT__(, ) Base32Form>(Player&);   \
  template void H<__VA_ARGS__ __VA_OPT__(, ) Sib0Form>(Player&);     \
  template void H<__VA_ARGS__ __VA_OPT__(, ) Sib8Form>(Player&);     \
  template void H<__VA_ARGS__ __VA_OPT__(, ) Sib32Form>(Player&);

// Prefixes (prefixes.cpp).
void SegmentOverridePrefix(Player& p);
void OperandSizePrefix(Player& p);
void AddressSizePrefix(Player& p);
void RepeatPrefix(Player& p);

// Data movement (movement.cpp).
// Form is the opcode's low two bits (width and direction).
template <int Form, int A = AnyForm> void MovRm(Player& p);  // 0x88-0x8B
void MovFromSegment(Player& p);   // 0x8C
template <int A = AnyForm> void Lea(Player& p);  // 0x8D
void MovToSegment(Player& p);     // 0x8E
void XchgRm(Player& p);           // 0x86, 0x87
void XchgAccumulator(Player& p);  // 0x90-0x97
void MovDirectOffset(Player& p);  // 0xA0-0xA3
void MovByteImmediate(Player& p);     // 0xB0-0xB7
void MovDwordImmediate(Player& p);    // 0xB8-0xBF
template <int Wide, int A = AnyForm> void MovRmImmediate(Player& p);  // 0xC6, 0xC7
void Cwde(Player& p);             // 0x98
void Cdq(Player& p);              // 0x99
template <int Second> void MovExtend(Player& p);  // 0x0F 0xB6, 0xB7, 0xBE, 0xBF

// Stack (stack.cpp).
void PushSegment(Player& p);      // 0x06, 0x0E, 0x16, 0x1E
void PopSegment(Player& p);       // 0x07, 0x17, 0x1F
void PushRegister(Player& p);     // 0x50-0x57
void PopRegister(Player& p);      // 0x58-0x5F
void PushAll(Player& p);          // 0x60
void PopAll(Player& p);           // 0x61
void PushDwordImmediate(Player& p);   // 0x68
void PushByteImmediate(Player& p);    // 0x6A
void PopRm(Player& p);            // 0x8F
void PushFlags(Player& p);        // 0x9C
void PopFlags(Player& p);         // 0x9D
void EnterFrame(Player& p);       // 0xC8
void LeaveFrame(Player& p);       // 0xC9
// The 0xFE/0xFF group's sub-operations get the decoded operand and its r/m value.
void PushRm(Player& p, uint32_t value);  // 0xFE /6, 0xFF /6

// Two-operand arithmetic and logic (arithmetic.cpp).
// K is the operation: opcode >> 3 (0 ADD, 1 OR, 2 ADC, 3 SBB, 4 AND, 5 SUB, 6 XOR, 7 CMP);
// Form the opcode's low two bits (width and direction).
template <int K, int Form, int A = AnyForm> void ArithmeticRm(Player& p);  // K*8 + Form
// Wide is the opcode's bit 0; Plain: no prefix is active.
template <int K, int Wide, bool Plain = false> void ArithmeticAccumulator(Player& p);  // K*8 + 4, 5
template <int Opcode, int A = AnyForm> void ArithmeticImmediate(Player& p);  // 0x80-0x83
template <int A = AnyForm> void TestRm(Player& p);  // 0x84, 0x85
void TestAccumulator(Player& p);       // 0xA8, 0xA9
// R is the register: the opcode's low three bits.
template <int R> void IncRegister(Player& p);  // 0x40-0x47
template <int R> void DecRegister(Player& p);  // 0x48-0x4F

// Unary, multiply and divide (unary.cpp).
template <int A = AnyForm> void UnaryGroup(Player& p);  // 0xF6, 0xF7
template <int A = AnyForm> void IncDecGroup(Player& p);  // 0xFE, 0xFF
void ImulImmediate(Player& p);         // 0x69, 0x6B
void ImulRm(Player& p);                // 0x0F 0xAF

// Shifts and rotates (shifts.cpp).
// Wide is the opcode's bit 0.
template <int Wide, int A = AnyForm> void ShiftGroup(Player& p);  // 0xC0, 0xC1, 0xD0-0xD3

// Control transfer (control.cpp).
// C is the condition: the low four bits of the opcode.
template <int C> void JccShort(Player& p);  // 0x70-0x7F
template <int C> void JccNear(Player& p);   // 0x0F 0x80-0x8F
void Setcc(Player& p);                 // 0x0F 0x90-0x9F
void JmpShort(Player& p);              // 0xEB
void JmpNear(Player& p);               // 0xE9
void JmpFar(Player& p);                // 0xEA
void CallNear(Player& p);              // 0xE8
void Ret(Player& p);                   // 0xC3
void LoopCounted(Player& p);           // 0xE0-0xE2
void Jecxz(Player& p);                 // 0xE3
void CallFarGate(Player& p);           // 0x9A
void CallRm(Player& p, uint32_t target);          // 0xFF /2
void CallFarRm(Player& p, const OperandRef& op);  // 0xFF /3
void JmpRm(Player& p, uint32_t target);           // 0xFF /4
void JmpFarRm(Player& p);                         // 0xFF /5

// String instructions (strings.cpp).
void Movs(Player& p);                  // 0xA4, 0xA5
void Cmps(Player& p);                  // 0xA6, 0xA7
void Stos(Player& p);                  // 0xAA, 0xAB
void Lods(Player& p);                  // 0xAC, 0xAD
void Scas(Player& p);                  // 0xAE, 0xAF

// Port I/O, flags, breakpoints and undefined opcodes (system.cpp).
void PortIn(Player& p);                // 0xEC, 0xED
void PortOut(Player& p);               // 0xEE, 0xEF
void FlagInstruction(Player& p);       // 0xF8-0xFD
void Breakpoint(Player& p);            // 0xCC
void Halt(Player& p);                  // 0xF4
void CompressedImageStop(Player& p);   // 0xFE /7, 0xFF /7
void UndefinedOpcode(Player& p);

}  // namespace zavik
