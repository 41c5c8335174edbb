// Operand addressing and the data movement instructions.
#include <utility>

#include "core/operand.h"
#include "fixture.h"

namespace zavik::test {
namespace {

// DecodeModRM on the bytes after the opcode.
TEST(Operand, DecodesModRmSibAndDisplacement) {
  // For a register operand, ea holds the register number. The length counts the ModR/M byte, the
  // SIB byte and the displacement, but not the opcode.
  struct Row { const char* name; std::string bytes; uint32_t ea; int seg, length; bool reg; };
  // ESP or EBP as the base selects SS, everything else DS. SIB byte 4D with mod 0 has no base, so
  // [ecx*2+d32] is 3 * 2 + 0x10 = 0x16 in DS. With mod 2, CD does have EBP as its base: 0x2000 + 3
  // * 8 - 0x10 = 0x2008 in SS.
  const Row rows[] = {
      {"[esp]", Code({0x04, 0x24}), 0x1000, SS, 2, false},
      {"[ebp+8]", Code({0x45, 0x08}), 0x2008, SS, 2, false},
      {"[d32]", Code({0x05}) + Le32(0x12345678), 0x12345678, DS, 5, false},
      {"[d32] by SIB", Code({0x04, 0x25}) + Le32(0x1234), 0x1234, DS, 6, false},
      {"[esp-4]", Code({0x44, 0x24, 0xFC}), 0x0FFC, SS, 3, false},
      {"[esi+ecx*4]", Code({0x04, 0x8E}), 0x300C, DS, 2, false},
      {"[ebp+ecx*8+d32]", Code({0x84, 0xCD}) + Le32(0xFFFFFFF0), 0x2008, SS, 6, false},
      {"[ecx*2+d32]", Code({0x04, 0x4D}) + Le32(0x10), 0x16, DS, 6, false},
      {"[ebx+d8] wraps", Code({0x43, 0x80}), 0xFFFFFF80, DS, 2, false},
      {"[edi+d32]", Code({0x87}) + Le32(0x100), 0x4100, DS, 5, false},
      {"[esi]", Code({0x06}), 0x3000, DS, 1, false},
      {"[ebp+d32]", Code({0x85}) + Le32(0x10), 0x2010, SS, 5, false},
      {"[esp+d32] by SIB", Code({0x84, 0x24}) + Le32(0x20), 0x1020, SS, 6, false},
      {"[ebp+ecx*2+d8] by SIB", Code({0x44, 0x4D, 0x01}), 0x2007, SS, 3, false},
      {"ebx", Code({0xC3}), EBX, DS, 1, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // EBX is not set below and stays zero, so adding the displacement 0x80, which is -128, wraps
    // to FFFFFF80.
    Machine1 t(Code({0x90}));
    t.SetReg(ESP, 0x1000);
    t.SetReg(EBP, 0x2000);
    t.SetReg(ESI, 0x3000);
    t.SetReg(EDI, 0x4000);
    t.SetReg(ECX, 3);
    // Index 0 is the opcode's place, so the operand bytes start at index 1.
    std::memcpy(t.cpu().InstrBytes.data() + 1, r.bytes.data(), r.bytes.size());
    const OperandRef op = DecodeModRM(t.cpu(), 1, 1);
    EXPECT_EQ(op.Ea, r.ea);
    EXPECT_EQ(op.SegIndex, r.seg);
    EXPECT_EQ(op.Length, r.length);
    EXPECT_EQ(op.IsRegister, r.reg);
    // The handlers' form, compiled apart for registers and memory, decodes the same.
    WithModRM(t.cpu(), 1, 1, [&](const OperandRef split) {
      EXPECT_EQ(split.Ea, op.Ea);
      EXPECT_EQ(split.SegIndex, op.SegIndex);
      EXPECT_EQ(split.Length, op.Length);
      EXPECT_EQ(split.IsRegister, op.IsRegister);
      // The table has no column for Reg, so the two decoders are only compared with each other on
      // it.
      EXPECT_EQ(split.Reg, op.Reg);
    });
  }
}

// The operand of the form the decoder's table picks for a ModR/M byte.
template <size_t... F>
OperandRef PlainOperandOfForm(const Machine& m, int form, std::index_sequence<F...>) {
  // PlainOperand takes the form as a template argument, but here it is known only at run time. The
  // fold below instantiates every form in F and assigns op only for the one that matches. A form
  // outside F would return op as it was constructed.
  OperandRef op;
  ((form == static_cast<int>(F) ? (op = PlainOperand<static_cast<int>(F)>(m, 1, 1), 0) : 0), ...);
  return op;
}

// With no prefix active, the handlers compiled per address form decode every ModR/M byte,
// with every SIB byte where one follows, as DecodeModRM does.
TEST(Operand, AddressFormsDecodeAsDecodeModRm) {
  Machine1 t(Code({0x90}));
  // Each register gets a value of its own, such as 0x04000030 for EBX, so a wrong base or index
  // gives a wrong address.
  for (int r = EAX; r <= EDI; ++r) t.SetReg(r, 0x01000000u * static_cast<uint32_t>(r + 1) + 0x10u * r);
  for (int modrm = 0; modrm < 256; ++modrm) {
    // A SIB byte follows when the low three bits are 4, except in the register forms from 0xC0 up.
    const bool sib = (modrm & 7) == 4 && modrm < 0xC0;
    // 24 ModR/M bytes take all 256 SIB values and the other 232 need one pass each, 6376 decodes
    // in all.
    for (int second = 0; second < (sib ? 256 : 1); ++second) {
      SCOPED_TRACE(testing::Message() << "ModR/M " << modrm << ", SIB " << second);
      // The byte after the ModR/M byte is the SIB byte or, without one, the start of the
      // displacement. Both possible 8-bit displacements, 0x9C and 0x85, are negative, so a missing
      // sign extension shows.
      const uint8_t bytes[] = {static_cast<uint8_t>(modrm), static_cast<uint8_t>(sib ? second : 0x9C),
                               0x85, 0x77, 0x66, 0x95, 0x44};
      std::memcpy(t.cpu().InstrBytes.data() + 1, bytes, sizeof bytes);
      const OperandRef op = DecodeModRM(t.cpu(), 1, 1);
      // The form comes from the ModR/M byte alone, so the SIB byte must be handled inside the
      // chosen form.
      const OperandRef plain = PlainOperandOfForm(t.cpu(), AddressFormOf(static_cast<uint8_t>(modrm)),
                                                  std::make_index_sequence<AddressFormCount>{});
      // ASSERT leaves the test at the first mismatch instead of reporting thousands of them.
      ASSERT_EQ(plain.Ea, op.Ea);
      ASSERT_EQ(plain.SegIndex, op.SegIndex);
      ASSERT_EQ(plain.Length, op.Length);
      ASSERT_EQ(plain.IsRegister, op.IsRegister);
      ASSERT_EQ(plain.Reg, op.Reg);
      ASSERT_EQ(plain.Width, op.Width);
    }
  }
}

TEST(Movement, Moves) {
  // After the registers before and after come the starting flags, the mask of flags to compare,
  // their expected values and the number of steps. Rows with 0x66 need two steps, so they spell
  // out the fields in between. For lea ax, 0x1FFFF + 1 = 0x20000 has a zero low word, so EAX keeps
  // AAAA0000. The last row expects all 32 bits to be loaded, not 1234FFFF.
  RunCases({
      {"mov al, ah", Code({0x88, 0xE0}), {{EAX, 0x11223344}}, {{EAX, 0x11223333}}},
      {"mov ah, imm", Code({0xB4, 0x12}), {{EAX, 0xAABBCCDD}}, {{EAX, 0xAABB12DD}}},
      {"mov bh, imm", Code({0xB7, 0x12}), {{EBX, 0}}, {{EBX, 0x1200}}},
      {"mov ax, imm16", Code({0x66, 0xB8, 0x34, 0x12}), {{EAX, 0xFFFFFFFF}}, {{EAX, 0xFFFF1234}}, InitialEflags, 0, 0, 2},
      {"mov edi, imm32", Code({0xBF}) + Le32(0xDEADBEEF), {}, {{EDI, 0xDEADBEEF}}},
      {"mov ax, bx", Code({0x66, 0x89, 0xD8}), {{EAX, 0x11112222}, {EBX, 0x3333}}, {{EAX, 0x11113333}}, InitialEflags, 0, 0, 2},
      {"mov ecx, eax", Code({0x8B, 0xC8}), {{EAX, 7}}, {{ECX, 7}}},
      {"mov eax, ds", Code({0x8C, 0xD8}), {{EAX, 0xFFFFFFFF}}, {{EAX, 15}}},
      {"mov ax, ds", Code({0x66, 0x8C, 0xD8}), {{EAX, 0xFFFFFFFF}}, {{EAX, 0xFFFF000F}}, InitialEflags, 0, 0, 2},
      {"lea eax, [ebx+ecx*4+8]", Code({0x8D, 0x44, 0x8B, 0x08}), {{EBX, 0x100}, {ECX, 2}}, {{EAX, 0x110}}},
      {"lea ax, [ebx+1]", Code({0x66, 0x8D, 0x43, 0x01}), {{EAX, 0xAAAA0000}, {EBX, 0x1FFFF}}, {{EAX, 0xAAAA0000}}, InitialEflags, 0, 0, 2},
      {"xchg eax, ebx", Code({0x93}), {{EAX, 1}, {EBX, 2}}, {{EAX, 2}, {EBX, 1}}},
      {"xchg ax, cx", Code({0x66, 0x91}), {{EAX, 0x11110001}, {ECX, 0x22220002}}, {{EAX, 0x11110002}, {ECX, 0x22220001}}, InitialEflags, 0, 0, 2},
      {"xchg al, ah", Code({0x86, 0xE0}), {{EAX, 0x1234}}, {{EAX, 0x3412}}},
      {"xchg edx, ecx", Code({0x87, 0xCA}), {{ECX, 5}, {EDX, 6}}, {{ECX, 6}, {EDX, 5}}},
      {"cwde", Code({0x98}), {{EAX, 0x12348000}}, {{EAX, 0xFFFF8000}}},
      {"cwde positive", Code({0x98}), {{EAX, 0xFFFF7FFF}}, {{EAX, 0x7FFF}}},
      {"cdq negative", Code({0x99}), {{EAX, 0x80000000}, {EDX, 0}}, {{EDX, 0xFFFFFFFF}}},
      {"cdq positive", Code({0x99}), {{EAX, 5}, {EDX, 9}}, {{EDX, 0}}},
      {"movzx eax, bl", Code({0x0F, 0xB6, 0xC3}), {{EAX, 0xFFFFFFFF}, {EBX, 0x80}}, {{EAX, 0x80}}},
      {"movsx eax, bl", Code({0x0F, 0xBE, 0xC3}), {{EBX, 0x80}}, {{EAX, 0xFFFFFF80}}},
      {"movsx eax, bh", Code({0x0F, 0xBE, 0xC7}), {{EBX, 0x7F00}}, {{EAX, 0x7F}}},
      {"movzx eax, bx", Code({0x0F, 0xB7, 0xC3}), {{EBX, 0x12348000}}, {{EAX, 0x8000}}},
      {"movsx eax, bx", Code({0x0F, 0xBF, 0xC3}), {{EBX, 0x8000}}, {{EAX, 0xFFFF8000}}},
      {"movsx under 0x66 loads the whole register", Code({0x66, 0x0F, 0xBE, 0xC3}), {{EAX, 0x12345678}, {EBX, 0xFF}}, {{EAX, 0xFFFFFFFF}}, InitialEflags, 0, 0, 2},
  });
}

TEST(Movement, MemoryForms) {
  // The steps below are grouped by hand: each 0x66 is a step of its own, so the ten instructions
  // take thirteen.
  Machine1 t(Code({0x89, 0x43, 0x04,                     // mov [ebx+4], eax
                   0x8A, 0x4B, 0x05,                     // mov cl, [ebx+5]
                   0xA3}) + Le32(0x200) +                // mov [0x200], eax
             Code({0x66, 0xA3}) + Le32(0x210) +          // mov [0x210], ax
             Code({0xA0}) + Le32(0x201) +                // mov al, [0x201]
             Code({0x66, 0xA1}) + Le32(0x202) +          // mov ax, [0x202]
             Code({0xC7, 0x84, 0x24}) + Le32(0x10) + Le32(0xCAFEF00D) +  // mov [esp+0x10], imm32
             Code({0x66, 0xC7, 0x03, 0x34, 0x12}) +      // mov word [ebx], 0x1234
             Code({0xC6, 0x43, 0x02, 0x99}) +            // mov byte [ebx+2], 0x99
             Code({0x0F, 0xBF, 0x0B}));                  // movsx ecx, word [ebx]
  t.SetReg(EAX, 0xA1B2C3D4);
  t.SetReg(EBX, 0x100);
  t.SetReg(ESP, 0x800);
  // The ones make it visible that the 16-bit store leaves the upper two bytes alone.
  t.SetDataDword(0x210, 0xFFFFFFFF);
  t.Run(2);
  EXPECT_EQ(t.DataDword(0x104), 0xA1B2C3D4u);
  // EAX lies in memory as D4 C3 B2 A1, so the byte at 0x105 is C3.
  EXPECT_EQ(t.Reg(ECX), 0xC3u);
  t.Run(3);
  EXPECT_EQ(t.DataDword(0x200), 0xA1B2C3D4u);
  EXPECT_EQ(t.DataDword(0x210), 0xFFFFC3D4u);
  t.Run(3);
  EXPECT_EQ(t.Reg(EAX), 0xA1B2A1B2u);  // AL from 0x201 = C3, then AX from 0x202 = A1B2
  t.Run(4);
  EXPECT_EQ(t.DataDword(0x810), 0xCAFEF00Du);
  // The word store writes 34 12 and the byte store puts 99 at 0x102. The byte at 0x103 stays zero.
  EXPECT_EQ(t.DataDword(0x100), 0x00991234u);
  t.Run(1);
  EXPECT_EQ(t.Reg(ECX), 0x1234u);
  // An empty log shows that no store above faulted.
  EXPECT_TRUE(t.rig.LogText().empty()) << t.rig.LogText();
}

TEST(Movement, SegmentRegisterLoadsTheWholeValue) {
  Machine1 t(Code({0x8E, 0xD8, 0x8E, 0x43, 0x04}));  // mov ds, eax; mov es, [ebx+4]
  t.SetReg(EAX, 0x12345678);
  t.SetReg(EBX, 0x20);
  t.SetDataDword(0x24, 0x0000000C);
  t.Run(1);
  // All 32 bits are kept, where a real x86 segment register takes only 16.
  EXPECT_EQ(t.cpu().SegRegs[DS], 0x12345678);
  // The second instruction reads [ebx+4] through DS, so DS gets its data selector back first.
  t.cpu().SegRegs[DS] = 15;
  t.Run(1);
  EXPECT_EQ(t.cpu().SegRegs[ES], 12);
}

TEST(Movement, MoveIntoCodeFaultsForEveryByteEvenWhenUnchanged) {
  Machine1 t(Code({0x2E, 0x89, 0x05}) + Le32(0));  // mov cs:[0], eax
  // The low byte, E9, equals the byte already at offset 0, so at least that store would change
  // nothing and must still fault.
  t.SetReg(EAX, 0x454DE9 /* whatever */);
  t.Run(2);
  EXPECT_EQ(t.LogCount("MemoryWriteProtect:[0007:0000000"), 4);
  EXPECT_EQ(t.cpu().CodeMemory.data()[0], 0xE9);
}

TEST(Movement, ImmediateStoreFaultShowsEipPastTheOpcode) {
  // The instruction has seven bytes: opcode, ModR/M, a four-byte address far outside data memory
  // and the immediate.
  Machine1 t(Code({0xC6, 0x05}) + Le32(0x7FFFFFF0) + Code({0x01}));
  t.Run(1);
  // At the moment of the store EIP has passed only the opcode, so NEW is 0x19 and the instruction
  // is not yet counted. The full length is added afterwards.
  EXPECT_EQ(t.LogLine(5), "EIP:00000018 NEW:00000019 LIST:FFFFFFD0 IPS:0000000000");
  EXPECT_EQ(t.cpu().EIP, CodeStart + 7);
}

}  // namespace
}  // namespace zavik::test
