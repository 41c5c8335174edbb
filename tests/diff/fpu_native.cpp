#include "fpu_native.h"

#include <sys/mman.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace zavik::diff {

namespace {

constexpr size_t CodeSize = 4096;

// rdi: the image, rsi: the operand, rdx: Registers.
constexpr uint8_t Prologue[] = {
    0x8B, 0x02,        // mov eax, [rdx]
    0xFF, 0x72, 0x08,  // push qword [rdx+8]
    0x9D,              // popfq
    0xDD, 0x27,        // frstor [rdi]
};
constexpr uint8_t Epilogue[] = {
    0xDD, 0x37,        // fnsave [rdi]
    0x89, 0x02,        // mov [rdx], eax
    0x9C,              // pushfq
    0x8F, 0x42, 0x08,  // pop qword [rdx+8]
    0xC3,              // ret
};

}  // namespace

NativeX87::NativeX87() {
  void* p = mmap(nullptr, CodeSize, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::runtime_error("mmap of the native code page failed");
  code_ = static_cast<uint8_t*>(p);
}

NativeX87::~NativeX87() { munmap(code_, CodeSize); }

void NativeX87::Run(const uint8_t* bytes, size_t length, uint8_t* image, uint8_t* operand, Registers& regs) {
  uint8_t* at = code_;
  std::memcpy(at, Prologue, sizeof Prologue);
  at += sizeof Prologue;
  std::memcpy(at, bytes, length);
  at += length;
  std::memcpy(at, Epilogue, sizeof Epilogue);
  __builtin___clear_cache(reinterpret_cast<char*>(code_), reinterpret_cast<char*>(at + sizeof Epilogue));
  using Stub = void (*)(uint8_t*, uint8_t*, Registers*);
  reinterpret_cast<Stub>(code_)(image, operand, &regs);
}

}  // namespace zavik::diff
