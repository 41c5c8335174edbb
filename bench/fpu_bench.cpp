#include "fpu_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "host/headless/headless_host.h"
#include "session/player.h"

#ifdef ZAVIK_BENCH_UNICORN
#include <unicorn/unicorn.h>
#endif

namespace zavik::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t Rounds = 2'000'000;
constexpr uint32_t Entry = 28;
constexpr uint32_t DataBase = 0x1000;
constexpr uint32_t Result = 0x1000;

// At the entry: FNINIT; FLD1 (the sum); MOV ECX, Rounds; then each round
//   FLD ST(0); FSQRT; FSIN; FADDP (sum += sin(sqrt(sum))); FLD1; FDIV ST, ST(1); FADDP
//   (sum += 1/sum); DEC ECX; JNZ
// and FSTP qword [Result]; JMP $.
std::string Kernel() {
  std::string c("\xDB\xE3" "\xD9\xE8" "\xB9", 5);
  for (int i = 0; i < 4; ++i) c += static_cast<char>((Rounds >> (8 * i)) & 0xFF);
  c += std::string("\xD9\xC0" "\xD9\xFA" "\xD9\xFE" "\xDE\xC1"  // sum += sin(sqrt(sum))
                   "\xD9\xE8" "\xD8\xF1"                        // 1 / sum
                   "\xDE\xC1"                                   // sum += 1 / sum
                   "\x49" "\x75\xEF",                           // 17 bytes back to the FLD
                   17);
  c += std::string("\xDD\x1D\x00\x10\x00\x00" "\xEB\xFE", 8);
  return c;
}

// A profile image: the header with the marker and a data base of 0x1000, the kernel.
std::string Image() {
  std::string img(Entry, '\0');
  img[0] = '\xE9';
  img[1] = Entry - 5;
  img.replace(8, 4, "KEME");
  img.replace(12, 4, std::string("ZvP\x01", 4));
  auto put = [&img](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) img[at + i] = static_cast<char>(v >> (8 * i));
  };
  put(16, 0x2000);
  put(20, 0x1000);
  put(24, DataBase);
  img += Kernel();
  img.resize(DataBase, '\0');
  return img;
}

uint32_t Halt() { return Entry + static_cast<uint32_t>(Kernel().size()) - 2; }

struct Run {
  double seconds = 1e30;
  int64_t instructions = 0;
  uint64_t result = 0;
};

Run OnPlayer(const std::string& path) {
  HeadlessHost host;
  host.messages = nullptr;
  Player p(host, "zavik-run", path);
  p.Start();
  Run r;
  if (p.Ended()) return r;
  const auto start = Clock::now();
  while (!p.Ended() && p.cpu.EIP != Halt() && p.con.Check1[TEmu]) p.Enter([&] { p.cpu.Run(1 << 24); });
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.instructions = p.cpu.InstrCount;
  std::memcpy(&r.result, p.cpu.DataMemory.data() + Result, 8);
  return r;
}

#ifdef ZAVIK_BENCH_UNICORN
// Unicorn on the same bytes, flat: the image at address 0, read, written and run there.
Run OnUnicorn(const std::string& image) {
  Run r;
  uc_engine* uc = nullptr;
  if (uc_open(UC_ARCH_X86, UC_MODE_32, &uc) != UC_ERR_OK) return r;
  uc_mem_map(uc, 0, 0x4000, UC_PROT_ALL);
  uc_mem_write(uc, 0, image.data(), image.size());
  const uint32_t esp = 0x3000;
  uc_reg_write(uc, UC_X86_REG_ESP, &esp);
  const auto start = Clock::now();
  const uc_err e = uc_emu_start(uc, 0, Halt(), 0, 0);
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (e == UC_ERR_OK) uc_mem_read(uc, Result, &r.result, 8);
  uc_close(uc);
  return r;
}
#endif

}  // namespace

void PrintFpuResult(int runs) {
  const std::string image = Image();
  const std::string path = std::string(ZAVIK_BENCH_DIR) + "/bench_fpu_kernel.bin";
  std::ofstream(path, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
  Run ours, theirs;
  for (int i = 0; i < runs; ++i) {
    const Run o = OnPlayer(path);
    if (o.seconds < ours.seconds) ours = o;
#ifdef ZAVIK_BENCH_UNICORN
    const Run u = OnUnicorn(image);
    if (u.seconds < theirs.seconds) theirs = u;
#endif
  }
  auto mips = [&](const Run& r) { return r.seconds < 1e29 && r.seconds > 0 ? ours.instructions / r.seconds / 1e6 : 0.0; };
  std::printf("RESULT fpu_workload ours_mips=%.1f unicorn_mips=%.1f same_result=%d\n", mips(ours), mips(theirs),
              ours.result == theirs.result ? 1 : 0);
}

}  // namespace zavik::bench
