/*
 * Drives a Unicorn x86 engine in 32-bit mode that shares its data memory with the host through one
 * buffer. A caller fills that buffer, writes the code, sets the registers, runs and then reads the
 * state back; memory and registers stay in the engine from one run to the next. Errors while
 * setting up throw, but an error during a run comes back in the result.
 */
#include "reference_cpu.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace zavik::diff {

namespace {

// Ordered by the processor's register numbers, so that index r names the same register here and in
// CpuState::regs.
constexpr int RegIds[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBX,
                           UC_X86_REG_ESP, UC_X86_REG_EBP, UC_X86_REG_ESI, UC_X86_REG_EDI};

constexpr uint8_t Halt = 0xF4;

void Check(uc_err e, const char* what) {
  if (e != UC_ERR_OK) throw std::runtime_error(std::string(what) + ": " + uc_strerror(e));
}

}  // namespace

void ReferenceCpu::FreeData::operator()(uint8_t* p) const { std::free(p); }

ReferenceCpu::ReferenceCpu()
    : data_(static_cast<uint8_t*>(std::aligned_alloc(CodePage, DataSize))) {
  std::memset(data_.get(), 0, DataSize);
  Check(uc_open(UC_ARCH_X86, UC_MODE_32, &uc_), "uc_open");
  // Data is not executable: a jump into it ends the run at the fetch instead of making
  // Unicorn translate random bytes.
  Check(uc_mem_map_ptr(uc_, 0, DataSize, UC_PROT_READ | UC_PROT_WRITE, data_.get()), "map data");
  Check(uc_mem_map(uc_, CodeBase, CodePage, UC_PROT_ALL), "map code");
  // HLT after the instruction ends Unicorn's translation block there; zeros would make it
  // translate a page of ADD instructions for every new encoding.
  const std::vector<uint8_t> halts(CodePage, Halt);
  Check(uc_mem_write(uc_, CodeBase, halts.data(), halts.size()), "fill code");
}

// The engine is closed before the member data_ frees the buffer it has mapped.
ReferenceCpu::~ReferenceCpu() {
  if (uc_) uc_close(uc_);
}

// Needs `at` >= CodeBase and `at` - CodeBase + `length` <= CodeWindow. Only the window is
// rewritten: what SetProgram left beyond it stays.
void ReferenceCpu::SetCode(const uint8_t* bytes, size_t length, uint32_t at) {
  uint8_t window[CodeWindow];
  std::memset(window, Halt, sizeof window);
  std::memcpy(window + (at - CodeBase), bytes, length);
  Check(uc_mem_write(uc_, CodeBase, window, sizeof window), "write code");
  Check(uc_ctl_remove_cache(uc_, CodeBase, CodeBase + CodeWindow), "remove cache");
}

void ReferenceCpu::SetProgram(const uint8_t* bytes, size_t length) {
  std::vector<uint8_t> page(CodePage, Halt);
  std::memcpy(page.data(), bytes, std::min<size_t>(length, CodePage));
  Check(uc_mem_write(uc_, CodeBase, page.data(), page.size()), "write code");
  Check(uc_ctl_remove_cache(uc_, CodeBase, CodeBase + CodePage), "remove cache");
}

void ReferenceCpu::SetState(const CpuState& s) {
  for (int r = 0; r < 8; ++r) Check(uc_reg_write(uc_, RegIds[r], &s.regs[r]), "write reg");
  Check(uc_reg_write(uc_, UC_X86_REG_EIP, &s.eip), "write eip");
  Check(uc_reg_write(uc_, UC_X86_REG_EFLAGS, &s.eflags), "write eflags");
}

CpuState ReferenceCpu::State() const {
  CpuState s;
  for (int r = 0; r < 8; ++r) uc_reg_read(uc_, RegIds[r], &s.regs[r]);
  uc_reg_read(uc_, UC_X86_REG_EIP, &s.eip);
  uc_reg_read(uc_, UC_X86_REG_EFLAGS, &s.eflags);
  return s;
}

ReferenceCpu::Result ReferenceCpu::Run(uint32_t begin, uint32_t until) {
  // A count of 0 means no limit to Unicorn, so a run with `until` set ends only there or on an
  // error.
  const uc_err e = uc_emu_start(uc_, begin, until, 0, until ? 0 : 1);
  if (e == UC_ERR_OK || e == UC_ERR_FETCH_UNMAPPED || e == UC_ERR_FETCH_PROT) return {Outcome::Done, ""};
  return {Outcome::Invalid, uc_strerror(e)};
}

// Done also covers a run that used up `count` first, so the caller must compare EIP with `until`.
// Unlike in Run, a failed fetch is Invalid here.
ReferenceCpu::Result ReferenceCpu::RunTo(uint32_t begin, uint32_t until, size_t count) {
  const uc_err e = uc_emu_start(uc_, begin, until, 0, count);
  if (e == UC_ERR_OK) return {Outcome::Done, ""};
  return {Outcome::Invalid, uc_strerror(e)};
}

}  // namespace zavik::diff
