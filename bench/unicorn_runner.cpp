/*
 * Runs a guest image on the Unicorn emulator and returns its run time and final data memory. It
 * maps data, code and a descriptor table, loads the segment registers, then emulates in two
 * stretches that leave out the two far calls. A failed step that is checked returns early with its
 * name and Unicorn's message, leaving `ok` false. Without Unicorn in the build, stubs report that
 * instead.
 */
#include "unicorn_runner.h"

#include <chrono>
#include <cstring>

#ifdef ZAVIK_BENCH_UNICORN
#include <unicorn/unicorn.h>
#endif

namespace zavik::bench {

#ifdef ZAVIK_BENCH_UNICORN

namespace {

constexpr uint64_t CodeBase = 0x40000000;
constexpr uint64_t GdtBase = 0x7FFF0000;
// A selector is the descriptor's index times 8, so these pick entries 1 and 2 of the table; entry
// 0 is the null descriptor.
constexpr uint32_t CodeSelector = 0x08, DataSelector = 0x10;
// Opcode, 4-byte offset and 2-byte selector.
constexpr uint32_t FarCallLength = 7;

// Unicorn maps whole 4 KiB pages: 0x1001 becomes 0x2000, 0x1000 stays.
uint64_t RoundUp(uint64_t n) { return (n + 0xFFF) & ~uint64_t{0xFFF}; }

// A flat 4 GiB segment descriptor of the given access byte at `base`.
uint64_t Descriptor(uint32_t base, uint8_t access) {
  // The limit counts 4 KiB pages because 0xC sets the granularity bit, along with the 32-bit one.
  // The base is split, its top byte going to bits 56 to 63: base 0x40000000 with access 0x9A gives
  // 0x40CF9A000000FFFF.
  const uint64_t limit = 0xFFFFF;
  return (limit & 0xFFFF) | (uint64_t{base} & 0xFFFFFF) << 16 | uint64_t{access} << 40 |
         ((limit >> 16) & 0xF) << 48 | uint64_t{0xC} << 52 | (uint64_t{base} >> 24) << 56;
}

struct Engine {
  uc_engine* uc = nullptr;
  ~Engine() {
    if (uc) uc_close(uc);
  }
};

}  // namespace

bool UnicornAvailable() { return true; }

UnicornRun RunOnUnicorn(const std::vector<uint8_t>& image, uint32_t initCall, uint32_t exitCall) {
  UnicornRun run;
  if (image.size() < 24) {
    run.error = "image too short";
    return run;
  }
  // Two sizes at offsets 16 and 20, hence the minimum of 24 bytes; their sum is the data memory.
  uint32_t part1 = 0, part2 = 0;
  std::memcpy(&part1, image.data() + 16, 4);
  std::memcpy(&part2, image.data() + 20, 4);
  const uint64_t dataSize = RoundUp(uint64_t{part1} + part2);
  Engine e;
  auto fail = [&](uc_err err, const char* what) {
    run.error = std::string(what) + ": " + uc_strerror(err);
    return run;
  };
  uc_err err = uc_open(UC_ARCH_X86, UC_MODE_32, &e.uc);
  if (err) return fail(err, "uc_open");
  if ((err = uc_mem_map(e.uc, 0, dataSize, UC_PROT_READ | UC_PROT_WRITE))) return fail(err, "map data");
  if ((err = uc_mem_map(e.uc, CodeBase, RoundUp(image.size()), UC_PROT_READ | UC_PROT_EXEC))) return fail(err, "map code");
  if ((err = uc_mem_write(e.uc, CodeBase, image.data(), image.size()))) return fail(err, "write code");
  const uint64_t gdt[3] = {0, Descriptor(static_cast<uint32_t>(CodeBase), 0x9A), Descriptor(0, 0x92)};
  if ((err = uc_mem_map(e.uc, GdtBase, 0x1000, UC_PROT_READ | UC_PROT_WRITE))) return fail(err, "map gdt");
  uc_mem_write(e.uc, GdtBase, gdt, sizeof gdt);
  // The limit is the table's last valid byte, 23 for three entries. This register comes before the
  // selectors, which are looked up in the table.
  uc_x86_mmr gdtr{0, GdtBase, sizeof gdt - 1, 0};
  if ((err = uc_reg_write(e.uc, UC_X86_REG_GDTR, &gdtr))) return fail(err, "gdtr");
  for (const int seg : {UC_X86_REG_SS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_FS, UC_X86_REG_GS})
    if ((err = uc_reg_write(e.uc, seg, &DataSelector))) return fail(err, "data selector");
  if ((err = uc_reg_write(e.uc, UC_X86_REG_CS, &CodeSelector))) return fail(err, "code selector");
  const uint32_t eflags = 0x202;
  uc_reg_write(e.uc, UC_X86_REG_EFLAGS, &eflags);

  const auto start = std::chrono::steady_clock::now();
  // uc_emu_start takes the start as EIP, an offset in CS, and the end as a linear address.
  if ((err = uc_emu_start(e.uc, 0, CodeBase + initCall, 0, 0))) return fail(err, "start-up");
  // The first stretch stopped at the far call without executing it. With `initCall` at 0x20 this
  // one resumes at 0x27, registers and memory as they were left.
  if ((err = uc_emu_start(e.uc, initCall + FarCallLength, CodeBase + exitCall, 0, 0)))
    return fail(err, "main");
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.data.resize(part1 + part2);
  uc_mem_read(e.uc, 0, run.data.data(), run.data.size());
  run.ok = true;
  return run;
}

#else

bool UnicornAvailable() { return false; }

UnicornRun RunOnUnicorn(const std::vector<uint8_t>&, uint32_t, uint32_t) {
  UnicornRun run;
  run.error = "built without Unicorn";
  return run;
}

#endif

}  // namespace zavik::bench
