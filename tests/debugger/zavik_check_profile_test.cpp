// zavik-check on profile images (the SDK's marker at byte 12: the 80386's rules) and on
// the ELF files the C SDK links, beside the flat images made from them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "support/testkit.h"

namespace zavik {
namespace {

struct Result {
  int status;
  std::string output;  // stdout and stderr
};

Result Shell(const std::string& command) {
  Result r{-1, ""};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), pipe)) r.output += buf.data();
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// A profile image whose function `f` at 0x20 holds `bytes`, reached from the entry point;
// its data (16 bytes) at the data base 0x1000, the first data part ending after them.
std::string ProfileImageWith(const std::string& dir, const std::string& bytes) {
  std::string image(0x1010, '\0');
  image.replace(0, 0x40, std::string(0x40, '\x90'));
  image.replace(0, 5, std::string("\xE9\x1B\x00\x00\x00", 5));  // jmp f
  image.replace(8, 4, "KEME");
  image.replace(12, 4, std::string("\x5A\x76\x50\x01", 4));
  image.replace(16, 12, std::string("\x10\x10\x00\x00\x00\x01\x00\x00\x00\x10\x00\x00", 12));
  image.replace(0x20, bytes.size(), bytes);
  const std::string path = dir + "/app.bin";
  std::ofstream(path, std::ios::binary) << image;
  std::ofstream(dir + "/app.sym") << "00000000 T _start\n00000020 T f\n";
  return path;
}

TEST(ZavikCheckProfile, HoldsAProfileImageToThe80386) {
  struct Row {
    const char* name;
    std::string bytes;
    int status;
    const char* expected;  // in the output
  };
  const Row rows[] = {
      {"imul of the accumulator runs", std::string("\xF7\xE9\xC3", 3), 0, ""},
      {"a parity jump runs", std::string("\x7A\x00\xC3", 3), 0, ""},
      {"ret imm16 runs", std::string("\xC2\x04\x00", 3), 0, ""},
      {"bswap of the 486 runs", std::string("\x0F\xC8\xC3", 3), 0, ""},
      {"cpuid is refused", std::string("\x89\xC8\x0F\xA2", 4), 1, "00000022 f+0x2 [0F A2]: the player does not run"},
      {"cmov is refused", std::string("\x0F\x44\xC1\xC3", 4), 1, "00000020 f [0F 44"},
      {"the count names the rules", std::string("\x0F\xA2", 2), 1, "(profile image, 80386 rules)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string image = ProfileImageWith(test::TempDir("profile"), r.bytes);
    const Result result = Shell(Quoted(ZAVIK_CHECK) + " " + Quoted(image));
    EXPECT_EQ(result.status, r.status) << result.output;
    if (*r.expected) {
      EXPECT_NE(result.output.find(r.expected), std::string::npos) << result.output;
    } else {
      EXPECT_EQ(result.output, "");
    }
  }
}

// The SDK's start-up linked with `f` (CPUID, which no rules run) by the SDK's linker
// script: the ELF and the image made from it give the same finding.
TEST(ZavikCheckProfile, ReadsTheElfFileAsItsImage) {
  const std::string dir = test::TempDir("elf");
  std::ofstream(dir + "/f.S") << ".text\n.globl main\n.type main,@function\nmain: ret\n"
                                 ".globl f\n.type f,@function\nf: cpuid\n ret\n";
  const std::string sdk = std::string(SDK_DIR) + "/c/";
  const std::string build = "cd " + Quoted(dir) + " && gcc -m32 -c " + Quoted(sdk + "crt0.S") +
                            " -o crt0.o && gcc -m32 -c f.S -o f.o && ld -m elf_i386 -T " + Quoted(sdk + "zavik.ld") +
                            " crt0.o f.o -o app.elf && objcopy -O binary app.elf app.bin";
  const Result built = Shell(build);
  ASSERT_EQ(built.status, 0) << built.output;
  // No symbol list beside them: the ELF's own function symbols lead to f.
  const Result elf = Shell(Quoted(ZAVIK_CHECK) + " " + Quoted(dir + "/app.elf"));
  EXPECT_EQ(elf.status, 1) << elf.output;
  EXPECT_NE(elf.output.find("[0F A2]: the player does not run"), std::string::npos) << elf.output;
  const Result plain = Shell(Quoted(ZAVIK_CHECK) + " " + Quoted(dir + "/app.bin"));
  EXPECT_EQ(plain.status, 0) << "without symbols the image alone reaches only main\n" << plain.output;
  const Result withSymbols = Shell("nm -n " + Quoted(dir + "/app.elf") + " > " + Quoted(dir + "/app.sym") + " && " +
                                   Quoted(ZAVIK_CHECK) + " " + Quoted(dir + "/app.bin"));
  EXPECT_EQ(withSymbols.status, 1) << withSymbols.output;
  // The same address and bytes (the ELF's finding has no name: no symbol list).
  const auto where = [](const std::string& out) {
    const size_t at = out.find(": ") + 2;
    return out.substr(at, 8) + out.substr(out.find('['), out.find(']') - out.find('[') + 1);
  };
  EXPECT_EQ(where(elf.output), where(withSymbols.output));
}

// The C SDK's ELF files beside their images: the image made from each is the image.
TEST(ZavikCheckProfile, TheSdksElfFilesPassAsTheirImages) {
  for (const std::string& elf : {std::string(EXAMPLES_DIR) + "/stopwatch.elf", std::string(GUEST_DIR) + "/debuggee.elf"}) {
    const Result r = Shell(Quoted(ZAVIK_CHECK) + " " + Quoted(elf));
    EXPECT_EQ(r.status, 0) << elf << "\n" << r.output;
    const std::string bin = elf.substr(0, elf.size() - 4) + ".bin";
    const std::string made = test::TempDir("made") + "/made.bin";
    const Result copied = Shell("objcopy -O binary " + Quoted(elf) + " " + Quoted(made) + " && cmp " + Quoted(made) +
                                " " + Quoted(bin));
    EXPECT_EQ(copied.status, 0) << "the image beside the ELF is objcopy's\n" << copied.output;
  }
}

TEST(ZavikCheckProfile, RefusesAnElfOfAnotherKind) {
  const std::string dir = test::TempDir("badelf");
  const std::string cut = dir + "/cut.elf";
  std::ofstream(cut, std::ios::binary) << std::string("\x7F" "ELF\x01\x01\x01", 7) << std::string(40, '\0');
  const std::string host = dir + "/host.elf";
  const Result copied = Shell("cp /bin/true " + Quoted(host));
  ASSERT_EQ(copied.status, 0) << copied.output;
  for (const std::string& path : {cut, host}) {
    const Result r = Shell(Quoted(ZAVIK_CHECK) + " " + Quoted(path));
    EXPECT_EQ(r.status, 2) << path << "\n" << r.output;
    EXPECT_NE(r.output.find("zavik-check: "), std::string::npos) << r.output;
  }
}

}  // namespace
}  // namespace zavik
