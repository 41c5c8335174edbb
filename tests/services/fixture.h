// A fresh player on the headless host, with a tiny image that only jumps to itself, for
// driving command lists through the gates directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

#include "core/machine.h"
#include "services/dispatch.h"
#include "support/testkit.h"

namespace zavik::test {

inline constexpr uint32_t Key = 0x100;

// Sets environment variables for a test and restores them afterwards.
class ScopedEnv {
 public:
  void Set(const std::string& name, const std::string& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class ServicesTest : public ::testing::Test {
 protected:
  ServicesTest() : folder_(TempDir("image")), rig_(WriteImage(folder_)) {}

  Player& p() { return rig_.p(); }
  HeadlessHost& host() { return rig_.host; }
  Rig& rig() { return rig_; }
  // The folder of the loaded image.
  const std::string& folder() const { return folder_; }

  // Doublewords into data memory from offset `at`, directly.
  static void PokeInto(Player& q, uint32_t at, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
      for (int i = 0; i < 4; ++i) q.cpu.DataMemory.bytes.at(at + i) = static_cast<uint8_t>(w >> (8 * i));
      at += 4;
    }
  }
  void Poke(uint32_t at, std::initializer_list<uint32_t> words) { PokeInto(p(), at, words); }
  void PokeBytes(uint32_t at, const std::string& bytes) {
    for (char c : bytes) p().cpu.DataMemory.bytes.at(at++) = static_cast<uint8_t>(c);
  }
  uint32_t Peek(uint32_t at) const {
    const auto& b = rig_.player->cpu.DataMemory.bytes;
    return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (static_cast<uint32_t>(b.at(at + 3)) << 24);
  }
  // Runs the list at data offset `at` through the gate, as a far call would.
  void Dispatch(uint32_t at, int32_t selector = 0xC7) {
    p().cpu.Regs[EBX] = static_cast<int32_t>(at);
    p().Enter([&] { ApiDispatch(p(), selector); });
  }
  // Runs a list [words...] placed at `at`.
  void Run(uint32_t at, std::initializer_list<uint32_t> words, int32_t selector = 0xC7) {
    Poke(at, words);
    Dispatch(at, selector);
  }
  // The library initialised by a list of its own (at 0xF000).
  void Init() { Run(0xF000, {0x04, 0, 0x00}); }
  uint32_t Ebx() { return static_cast<uint32_t>(p().cpu.Regs[EBX]); }
  bool Emu() { return p().con.Check1[TEmu]; }
  bool Step() { return p().con.Check1[TStep]; }
  std::string Log() { return rig_.LogText(); }
  // The newest log line.
  std::string TopLine() { return p().con.Log.LineCount() ? p().con.Log.Line(0) : ""; }
  bool LogHas(const std::string& text) { return Log().find(text) != std::string::npos; }

 private:
  static std::string WriteImage(const std::string& folder) {
    const std::string path = folder + "/app.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    const std::string image = ImageWithCode(std::string("\xEB\xFE") + std::string(0x1000, '\0'));
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    return path;
  }

  std::string folder_;
  Rig rig_;
};

}  // namespace zavik::test
