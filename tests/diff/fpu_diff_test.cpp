// Differential test of the x87 unit: every encoding of fpu_cases.cpp over the operand
// tables, under every precision and rounding control (exceptions masked) and once with
// every exception unmasked, on the player, on Unicorn and on the host's own x87. Each case
// is the same three instructions on all three: FRSTOR of a prepared image from [edi], the
// instruction, FNSAVE to [edi]; the saved images (but for the instruction and operand
// pointers, which name addresses of each machine's own), the memory operand, EAX and the
// arithmetic flags must agree bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/format.h"
#include "core/cpu.h"
#include "core/fpu/escapes.h"
#include "core/fpu/fpu_state.h"
#include "fpu_cases.h"
#include "fpu_native.h"
#include "player_cpu.h"
#include "reference_cpu.h"
#include "support/sanitizer.h"

namespace zavik::diff {

// Parameters print as their names.
void PrintTo(const FpuEncoding& e, std::ostream* os) { *os << e.name; }

namespace {

using fpu::Float80;

constexpr uint32_t ImageAt = 0x1000;
constexpr uint32_t OperandAt = 0x2000;
constexpr uint32_t OperandBytes = 32;
constexpr uint32_t ImageBytes = 108;
constexpr uint32_t InitialEax = 0x12345678;
// OF, SF and AF set before: FCOMI must clear them.
constexpr uint32_t InitialFlags = 0x0A92;
constexpr uint32_t ComparedFlags = 0x08D5;
constexpr int ReportsPerEncoding = 3;
constexpr uint8_t Frstor[] = {0xDD, 0x27};  // frstor [edi]
constexpr uint8_t Fnsave[] = {0xDD, 0x37};  // fnsave [edi]

// The control words of the run: PC single, double, extended under each RC, every
// exception masked; then extended to nearest with every exception unmasked.
std::vector<uint16_t> ControlWords() {
  std::vector<uint16_t> cws;
  for (int pc : {0, 2, 3})
    for (int rc = 0; rc < 4; ++rc) cws.push_back(static_cast<uint16_t>(0x007F | (pc << 8) | (rc << 10)));
  cws.push_back(0x0340);
  return cws;
}

enum class Shape { Normal, Full, Empty };

struct Input {
  uint16_t control = 0x037F;
  Shape shape = Shape::Normal;
  Float80 a, b;               // ST(0), ST(1)
  fpu::Float80 memory;        // the memory operand's raw bytes (low 64 bits, high 16)
  uint32_t eflags = InitialFlags;
};

struct Result {
  uint8_t image[ImageBytes];
  uint8_t operand[OperandBytes];
  uint32_t eax;
  uint32_t eflags;
};

void Put(uint8_t* at, const Float80& v) {
  std::memcpy(at, &v.mantissa, 8);
  std::memcpy(at + 8, &v.signExp, 2);
}

Float80 Get(const uint8_t* at) {
  Float80 v;
  std::memcpy(&v.mantissa, at, 8);
  std::memcpy(&v.signExp, at + 8, 2);
  return v;
}

// The FSAVE image of the input: TOP 5 with ST(0) a, ST(1) b, ST(2) 2.5; all eight full;
// or all empty.
void MakeImage(const Input& in, uint8_t* image) {
  std::memset(image, 0, ImageBytes);
  const int used = in.shape == Shape::Normal ? 3 : in.shape == Shape::Full ? 8 : 0;
  constexpr int Top = 5;
  const Float80 rest[6] = {{0xA000000000000000ull, 0x4000}, {0x8000000000000000ull, 0x3FFE}, {0x8000000000000000ull, 0x4005},
                           {0xC000000000000000ull, 0xC002}, {0x8000000000000000ull, 0x3FFF}, {0, 0}};
  uint16_t tags = 0xFFFF;
  for (int i = 0; i < 8; ++i) {
    const Float80 v = i == 0 ? in.a : i == 1 ? in.b : rest[(i - 2) % 6];
    Put(image + 28 + 10 * i, v);
    if (i < used) {
      const int r = (Top + i) & 7;
      tags = static_cast<uint16_t>((tags & ~(3u << (2 * r))) | (unsigned{fpu::TagFor(v)} << (2 * r)));
    }
  }
  // C3, C2 and C0 set before: what leaves them must leave them.
  const uint16_t status = (Top << 11) | 0x4500;
  std::memcpy(image + 0, &in.control, 2);
  std::memcpy(image + 4, &status, 2);
  std::memcpy(image + 8, &tags, 2);
}

std::vector<uint8_t> Sequence(const FpuEncoding& e) {
  std::vector<uint8_t> code;
  for (uint8_t b : Frstor) code.push_back(b);
  for (uint8_t b : e.bytes) code.push_back(b);
  for (uint8_t b : Fnsave) code.push_back(b);
  return code;
}

void PrepareMemory(const Input& in, uint8_t* data) {
  MakeImage(in, data + ImageAt);
  std::memset(data + OperandAt, 0xA5, OperandBytes);
  Put(data + OperandAt, in.memory);
}

Result Collect(const uint8_t* data, uint32_t eax, uint32_t eflags) {
  Result r;
  std::memcpy(r.image, data + ImageAt, ImageBytes);
  std::memcpy(r.operand, data + OperandAt, OperandBytes);
  r.eax = eax;
  r.eflags = eflags & ComparedFlags;
  return r;
}

// The player: the handlers run one after another on its Cpu, as the loop would run them.
Result RunPlayer(PlayerCpu& pc, const std::vector<uint8_t>& code, const Input& in, std::string& problem) {
  Cpu& m = pc.player().cpu;
  CpuState s;
  s.regs[EAX] = InitialEax;
  s.regs[ESI] = OperandAt;
  s.regs[EDI] = ImageAt;
  s.eflags = in.eflags | 0x202;
  pc.SetState(s);
  PrepareMemory(in, pc.Data());
  uint32_t eip = CodeBase;
  size_t at = 0;
  pc.player().Enter([&] {
    while (at < code.size()) {
      m.InstrBytes.fill(0);
      std::memcpy(m.InstrBytes.data(), code.data() + at, std::min<size_t>(code.size() - at, m.InstrBytes.size()));
      m.InstrStart = eip;
      const InstructionHandler h = fpu::EscapeHandler(code[at]);
      const uint32_t next = h(m, eip + 1);
      if (next <= eip) {
        problem = "the instruction at " + Hex(eip, 8) + " did not run";
        return;
      }
      at += next - eip;
      eip = next;
    }
  });
  if (pc.player().Ended()) problem = "ended: " + pc.player().EndReason();
  return Collect(pc.Data(), static_cast<uint32_t>(m.Regs[EAX]), m.EFLAGS);
}

Result RunUnicorn(ReferenceCpu& ref, const std::vector<uint8_t>& code, const Input& in, std::string& problem) {
  PrepareMemory(in, ref.Data());
  CpuState s;
  s.regs[EAX] = InitialEax;
  s.regs[ESI] = OperandAt;
  s.regs[EDI] = ImageAt;
  s.eflags = in.eflags | 0x202;
  ref.SetState(s);
  const auto out = ref.Run(CodeBase, CodeBase + static_cast<uint32_t>(code.size()));
  if (out.outcome != ReferenceCpu::Outcome::Done) problem = "unicorn: " + out.error;
  const CpuState after = ref.State();
  if (after.eip != CodeBase + code.size()) problem = "unicorn stopped at " + Hex(after.eip, 8);
  return Collect(ref.Data(), after.regs[EAX], after.eflags);
}

Result RunNative(NativeX87& native, const FpuEncoding& e, const Input& in) {
  std::vector<uint8_t> data(0x3000);
  PrepareMemory(in, data.data());
  NativeX87::Registers regs{InitialEax, in.eflags | 0x202};
  native.Run(e.bytes.data(), e.bytes.size(), data.data() + ImageAt, data.data() + OperandAt, regs);
  return Collect(data.data(), static_cast<uint32_t>(regs.eax), static_cast<uint32_t>(regs.eflags));
}

// The bytes of the image that name addresses: the instruction and operand pointers.
bool PointerByte(uint32_t i) { return i >= 12 && i < 28; }

std::string Value(const uint8_t* at) {
  const Float80 v = Get(at);
  return Hex(v.signExp, 4) + ":" + Hex(static_cast<uint32_t>(v.mantissa >> 32), 8) + Hex(static_cast<uint32_t>(v.mantissa), 8);
}

std::string Word(const uint8_t* image, int at) {
  uint16_t w;
  std::memcpy(&w, image + at, 2);
  return Hex(w, 4);
}

// The differences of b from a, field by field; empty when they agree.
std::string Differences(const FpuEncoding& e, const Result& a, const Result& b, const char* other) {
  std::ostringstream d;
  static const char* const Words[3] = {"control", "status", "tags"};
  // Unicorn stores the unused upper halves of the environment's words as zeros, the x87 as
  // ones: with Unicorn only the words themselves are compared.
  // Unicorn's x87 (that of QEMU 5.0) does not carry the exception flags of its arithmetic
  // into the status word, nor C1 (the rounding direction, the stack fault's kind): with
  // Unicorn the status word is compared on TOP and C0, C2, C3.
  const bool unicorn = std::strcmp(other, "unicorn") == 0;
  const size_t wordBytes = unicorn ? 2 : 4;
  const uint16_t statusMask = unicorn ? 0x7D00 : 0xFFFF;
  for (int w = 0; w < 3; ++w) {
    uint8_t x[4], y[4];
    std::memcpy(x, a.image + 4 * w, 4);
    std::memcpy(y, b.image + 4 * w, 4);
    if (w == 1) {
      x[0] = y[0] = 0;
      x[1] = static_cast<uint8_t>(x[1] & (statusMask >> 8));
      y[1] = static_cast<uint8_t>(y[1] & (statusMask >> 8));
      if (!unicorn) {
        x[0] = a.image[4];
        y[0] = b.image[4];
      }
    }
    if (std::memcmp(x, y, wordBytes) != 0)
      d << "\n    " << Words[w] << ": player " << Word(a.image, 4 * w) << "(" << Word(a.image, 4 * w + 2) << "), " << other
        << " " << Word(b.image, 4 * w) << "(" << Word(b.image, 4 * w + 2) << ")";
  }
  for (int i = 0; i < 8; ++i)
    if (std::memcmp(a.image + 28 + 10 * i, b.image + 28 + 10 * i, 10) != 0)
      d << "\n    ST(" << i << "): player " << Value(a.image + 28 + 10 * i) << ", " << other << " "
        << Value(b.image + 28 + 10 * i);
  const bool environment = e.name.rfind("fnstenv", 0) == 0;
  for (uint32_t i = 0; i < OperandBytes; ++i) {
    if (environment && PointerByte(i)) continue;
    if (a.operand[i] != b.operand[i]) {
      d << "\n    memory+" << i << ": player " << Hex(a.operand[i], 2) << ", " << other << " " << Hex(b.operand[i], 2);
      break;
    }
  }
  if (a.eax != b.eax) d << "\n    EAX: player " << Hex(a.eax, 8) << ", " << other << " " << Hex(b.eax, 8);
  if (a.eflags != b.eflags) d << "\n    EFLAGS: player " << Hex(a.eflags, 8) << ", " << other << " " << Hex(b.eflags, 8);
  return d.str();
}

std::string InputText(const Input& in) {
  static const char* const Shapes[3] = {"normal", "full", "empty"};
  uint8_t raw[10];
  Put(raw, in.a);
  std::string s = "cw " + Hex(in.control, 4) + ", stack " + Shapes[static_cast<int>(in.shape)] + ", ST(0) " + Value(raw);
  Put(raw, in.b);
  s += ", ST(1) " + Value(raw);
  Put(raw, in.memory);
  return s + ", memory " + Value(raw) + ", EFLAGS " + Hex(in.eflags, 4);
}

// Every input of an encoding: its operands from the tables under each control word, and
// the full and empty stacks once per control word.
std::vector<Input> Inputs(const FpuEncoding& e) {
  const auto ext = ExtendedOperands();
  std::vector<Float80> memory;
  if (e.format == MemFormat::Extended) {
    memory.assign(ext.begin(), ext.end());
  } else {
    for (const RawOperand& r : MemoryOperands(e.format)) memory.push_back({r.low, r.high});
  }
  if (memory.empty()) memory.push_back({});
  std::vector<Float80> firsts(1, Float80{0x8000000000000000ull, 0x3FFF});
  std::vector<Float80> seconds(1, Float80{0xC000000000000000ull, 0x4000});
  if (e.inputs == FpuInputs::Top || e.inputs == FpuInputs::TopTwo || e.inputs == FpuInputs::TopMemory)
    firsts.assign(ext.begin(), ext.end());
  if (e.inputs == FpuInputs::TopTwo) seconds.assign(ext.begin(), ext.end());
  if (e.inputs != FpuInputs::TopMemory && e.inputs != FpuInputs::Memory) memory.resize(1);
  static constexpr uint32_t FlagSets[] = {0, CF, ZF, PF, CF | ZF | PF};
  const int flagSets = e.readsFlags ? 5 : 1;
  std::vector<Input> inputs;
  for (uint16_t cw : ControlWords()) {
    for (const Float80& a : firsts)
      for (const Float80& b : seconds)
        for (const Float80& mem : memory)
          for (int f = 0; f < flagSets; ++f)
            inputs.push_back({cw, Shape::Normal, a, b, mem, InitialFlags | FlagSets[f]});
    for (Shape shape : {Shape::Full, Shape::Empty})
      inputs.push_back({cw, shape, firsts[0], seconds[0], memory[0], InitialFlags});
  }
  return inputs;
}

// Unicorn's x87 has no stack faults (an empty register reads as its stale bits, a push
// onto a full stack overwrites) and no unmasked exceptions: those cases have the host's
// x87 alone as the reference.
bool UnicornModels(const Input& in) { return in.shape == Shape::Normal && (in.control & 0x3F) == 0x3F; }

class FpuDifferential : public testing::TestWithParam<FpuEncoding> {};

TEST_P(FpuDifferential, AgreesBitForBit) {
  const FpuEncoding& e = GetParam();
  PlayerCpu player;
  ReferenceCpu unicorn;
  NativeX87 native;
  const std::vector<uint8_t> code = Sequence(e);
  unicorn.SetCode(code.data(), code.size(), CodeBase);
  const char* other = e.reference == Reference::Unicorn ? "unicorn and the host's x87" : "the host's x87";
  int failures = 0, cases = 0;
  std::string reports;
  const std::vector<Input> inputs = Inputs(e);
  for (size_t i = 0; i < inputs.size(); i += test::SampleStride(8)) {
    const Input& in = inputs[i];
    ++cases;
    std::string problem;
    const Result p = RunPlayer(player, code, in, problem);
    std::string d = Differences(e, p, RunNative(native, e, in), "native");
    if (e.reference == Reference::Unicorn && UnicornModels(in))
      d += Differences(e, p, RunUnicorn(unicorn, code, in, problem), "unicorn");
    if (!problem.empty()) d = "\n    " + problem + d;
    if (d.empty()) continue;
    if (++failures <= ReportsPerEncoding) reports += "\n  " + InputText(in) + d;
  }
  EXPECT_EQ(failures, 0) << e.name << ": " << failures << " of " << cases << " cases disagree with " << other << reports;
}

std::string EncodingName(const testing::TestParamInfo<FpuEncoding>& info) {
  std::string n;
  for (char c : info.param.name) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(X87, FpuDifferential, testing::ValuesIn(FpuEncodings().begin(), FpuEncodings().end()),
                         EncodingName);

}  // namespace
}  // namespace zavik::diff
