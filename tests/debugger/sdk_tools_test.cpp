// The SDK's tools as an author meets them: zavik-check on the shipped examples and on
// images with unsupported code, and nasm's message for a source without ZAVIK_END.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/testkit.h"

namespace zavik {
namespace {

// Runs the SDK's command-line tools through the shell and checks their exit status and combined
// output. The zavik-check tests feed it the example images, small images that ImageWith builds
// byte by byte, and inputs that are no image at all; the last test assembles a source with NASM.
// For zavik-check, status 0 means nothing to report, 1 unsupported code found and 2 an input it
// refuses.
struct Result {
  int status;
  std::string output;  // stdout and stderr
};

// Status -1 covers both a pipe that could not be opened and a command that did not exit by itself,
// such as one ended by a signal.
Result Shell(const std::string& command) {
  Result r{-1, ""};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), pipe)) r.output += buf.data();
  // pclose waits for the command and returns a wait status, which has to be decoded before it can
  // be compared with an exit code.
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Single quotes keep spaces and other shell characters literal; `s` itself must hold no single
// quote.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

TEST(ZavikCheck, TheExamplesPass) {
  // Counted so that a folder without images fails instead of passing with nothing checked.
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_DIR)) {
    if (entry.path().extension() != ".bin") continue;
    ++checked;
    const Result r = Shell(Quoted(ZAVIK_CHECK) + " " + Quoted(entry.path().string()));
    EXPECT_EQ(r.status, 0) << entry.path() << "\n" << r.output;
  }
  EXPECT_GT(checked, 0) << "no example images in " << EXAMPLES_DIR;
}

// An image with a function `f` at code offset 0x20, reached from the entry point and by
// its symbol, with `bytes` in it.
std::string ImageWith(const std::string& dir, const std::string& bytes, bool reached) {
  // Filled with 90, the one-byte NOP, so that bytes not set below still decode as instructions.
  std::string image(0x40, '\x90');
  image[0] = '\xE9';  // jmp f, over the header
  // The displacement counts from the end of the five-byte jump: 5 + 0x1B = 0x20, where f starts.
  image[1] = 0x1B;
  image[2] = image[3] = image[4] = 0;
  image.replace(8, 4, "KEME");
  image.replace(12, 12, std::string(12, '\0'));
  if (!reached) image[0x20] = '\xC3';  // f returns at once: what follows has no symbol
  // As many bytes go out as come in, so the image keeps its 0x40 bytes as long as `bytes` fits
  // behind its offset.
  image.replace(reached ? 0x20 : 0x30, bytes.size(), bytes);
  const std::string path = dir + "/app.bin";
  std::ofstream(path, std::ios::binary) << image;
  std::ofstream(dir + "/app.sym") << "00000000 T _start\n00000020 T f\n";
  return path;
}

TEST(ZavikCheck, NamesEachUnsupportedEncodingWhereItIs) {
  struct Row {
    const char* name;
    std::string bytes;
    bool reached;
    int status;
    const char* expected;  // in the output
  };
  // The byte strings carry explicit lengths because 7A 00 C3 would otherwise end at its zero. In
  // the second row the supported 89 C8 takes two bytes, which puts 0F A2 at 0x22, or f+0x2. The
  // unreached row has the same F7 E9 as the first, but behind a return, and must go unreported.
  const Row rows[] = {
      {"imul of the accumulator", std::string("\xF7\xE9\xC3", 3), true, 1,
       "00000020 f [F7 E9]: the player does not run IMUL of the accumulator; write instead: imul r32, r/m32"},
      {"after a supported one", std::string("\x89\xC8\x0F\xA2", 4), true, 1,
       "00000022 f+0x2 [0F A2]: the player does not run opcode 0F A2"},
      {"parity jump", std::string("\x7A\x00\xC3", 3), true, 1, "[7A 00]: the player does not run a parity condition"},
      {"never reached", std::string("\xF7\xE9", 2), false, 0, ""},
      {"supported only", std::string("\x0F\xAF\xC1\xC3", 4), true, 0, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string dir = test::TempDir("check");
    const std::string image = ImageWith(dir, r.bytes, r.reached);
    const Result result = Shell(Quoted(ZAVIK_CHECK) + " " + Quoted(image));
    EXPECT_EQ(result.status, r.status) << result.output;
    // An empty expectation demands complete silence, not just the absence of a message.
    if (*r.expected) {
      EXPECT_NE(result.output.find(r.expected), std::string::npos) << result.output;
    } else {
      EXPECT_EQ(result.output, "");
    }
  }
}

TEST(ZavikCheck, RefusesWhatIsNoImage) {
  const std::string dir = test::TempDir("noimage");
  const std::string shortFile = test::TempFile("short.bin", "KEME");
  // The tag stands at offset 8, where ImageWith puts KEME.
  const std::string compressed = test::TempFile("packed.bin", std::string(8, '\0') + "ZAVI" + std::string(20, '\0'));
  // Besides the two files: a folder, no argument at all, and an option without its value.
  for (const std::string& args : {Quoted(shortFile), Quoted(compressed), Quoted(dir), std::string(""),
                                  Quoted(shortFile) + " --symbols"}) {
    const Result r = Shell(Quoted(ZAVIK_CHECK) + " " + args);
    EXPECT_EQ(r.status, 2) << args << "\n" << r.output;
    EXPECT_NE(r.output.find("zavik-check: "), std::string::npos) << r.output;
  }
}

TEST(SdkNasm, AMissingEndIsNamedByTheAssembler) {
  const std::string source = test::TempFile("noend.asm",
                                            "%include \"zavik.inc\"\n"
                                            "ZAVIK_APP main, 0x1000, 0\n"
                                            "section .text\n"
                                            "main: jmp main\n");
  const Result r = Shell(Quoted(NASM_PROGRAM) + " -f bin -I" + Quoted(std::string(SDK_DIR) + "/") + " -o " +
                       Quoted(source + ".bin") + " " + Quoted(source));
  EXPECT_NE(r.status, 0);
  // The message is the name of an undefined symbol, so NASM's own error line tells the author what
  // is missing.
  EXPECT_NE(r.output.find("ZAVIK_END_missing_as_the_last_line_of_the_source' not defined"), std::string::npos)
      << r.output;
}

}  // namespace
}  // namespace zavik
