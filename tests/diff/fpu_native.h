// The host's own x87 as a reference for the x87 unit: a few instruction bytes run natively
// between an FRSTOR and an FNSAVE of a 108-byte image. The 32-bit encodings the test uses
// ([esi] and [edi] memory operands, register forms) mean the same in 64-bit mode ([rsi],
// [rdi]), so the guest's bytes run as they are.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zavik::diff {

class NativeX87 {
 public:
  NativeX87();
  ~NativeX87();
  NativeX87(const NativeX87&) = delete;
  NativeX87& operator=(const NativeX87&) = delete;

  struct Registers {
    uint64_t eax;
    uint64_t eflags;
  };
  // Loads `image` (FRSTOR), runs `bytes` with the memory operand at `operand` and EAX and
  // EFLAGS from `regs`, saves the unit back into `image` (FNSAVE) and EAX and EFLAGS into
  // `regs`.
  void Run(const uint8_t* bytes, size_t length, uint8_t* image, uint8_t* operand, Registers& regs);

 private:
  uint8_t* code_ = nullptr;
};

}  // namespace zavik::diff
