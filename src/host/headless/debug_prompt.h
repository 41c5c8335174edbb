// The prompt of zavik-run --debug: one command a line on an input stream, answers on an
// output stream, so that it works from a terminal and from a pipe alike.
//
//   break ADDR|SYM      a code breakpoint        break api CODE   on a command code
//   watch ADDR[:LEN]    a watchpoint (LEN 1 by default, at most 4096)
//   delete N            removes breakpoint N     info             lists the breakpoints
//   continue | c        runs until a stop        step | s         one instruction
//   next | n            one instruction, over a CALL
//   regs                the registers            x ADDR [N]       N bytes of data memory
//   disas [ADDR] [N]    N instructions           quit | q         ends the run
//
// ADDR is a symbol (main, main+0x10), a register (x esi) or a hexadecimal offset.
#pragma once

#include <iosfwd>
#include <string>

namespace zavik {

struct System;

// What the run does after the prompt.
enum class DebugGo { Continue, Step, Next, Quit };

class DebugPrompt {
 public:
  DebugPrompt(std::istream& in, std::ostream& out) : in_(in), out_(out) {}
  // Reads commands until one lets the run go on; the end of the input is quit.
  DebugGo Ask(System& p);
  // "0000002E main+0x3: mov eax, 0x1": where the guest stands.
  void ShowWhere(const System& p);
  std::ostream& Out() { return out_; }

 private:
  // Runs one command that does not move the guest; false for an unknown one.
  bool Inspect(System& p, const std::string& command, std::istream& args);

  std::istream& in_;
  std::ostream& out_;
};

}  // namespace zavik
