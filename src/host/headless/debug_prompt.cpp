/*
 * Reads debugger commands from a stream and writes the answers to another. Ask handles the
 * commands that let the guest run or end the run, and passes the others to Inspect, which looks at
 * registers, code and data or edits the breakpoint list held in the system's debugger state.
 * Control returns to the caller only with a DebugGo value, so an inspecting command is followed by
 * the next prompt.
 */
#include "host/headless/debug_prompt.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <optional>
#include <sstream>
#include <span>

#include "console/format.h"
#include "console/system.h"
#include "core/cpu.h"
#include "core/disasm.h"
#include "debugger/break_entry.h"
#include "debugger/symbols.h"

namespace zavik {

namespace {

// The caps for x and disas keep a mistyped count from flooding the output; a larger count is cut
// down without a message.
constexpr uint32_t MaxDumpBytes = 4096;
constexpr uint32_t MaxListing = 256;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::span<const uint8_t> Code(const System& p) { return {p.cpu.CodeMemory.data(), p.cpu.CodeMemory.size}; }

// One line of disassembly: offset, symbol if one is known, instruction text and, for an
// instruction with a target that has a symbol, that symbol after a semicolon.
std::string Listing(const System& p, uint32_t at) {
  const Disassembly d = Disassemble(Code(p), at, p.cpu.profile);
  std::string where = p.dbg.symbols.Describe(at);
  std::string line = Hex(at, 8) + (where.empty() ? "" : " " + where) + ": " + d.text;
  if (d.target) {
    const std::string to = p.dbg.symbols.Describe(*d.target);
    if (!to.empty()) line += " ; " + to;
  }
  return line;
}

// One row of a dump, the bytes in hexadecimal followed by the same bytes as text.
std::string DataLine(const System& p, uint32_t at, uint32_t count) {
  std::string hex, text;
  for (uint32_t i = 0; i < count; ++i) {
    // The sum is made in 64 bits so that an address near the top of the 32-bit range does not wrap
    // round to the start of data memory.
    const uint64_t offset = uint64_t{at} + i;
    // The row stops at the end of data memory, so it may hold fewer bytes than asked for, or none
    // behind its offset.
    if (offset >= p.cpu.DataMemory.size) break;
    const uint8_t b = p.cpu.DataMemory.data()[offset];
    hex += Hex(b, 2) + " ";
    // Only 0x20 to 0x7E are printed as they are; control bytes such as a line feed become dots and
    // cannot break the row.
    text += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
  }
  return Hex(at, 8) + "  " + hex + " " + text;
}

void ListBreakpoints(const System& p, std::ostream& out) {
  if (p.dbg.List().empty()) out << "no breakpoints\n";
  for (const Breakpoint& b : p.dbg.List()) {
    out << b.id << ": " << BreakKindName(b.kind) << " " << Hex(b.address, 8);
    if (b.kind == BreakKind::Code) {
      const std::string where = p.dbg.symbols.Describe(b.address);
      if (!where.empty()) out << " " << where;
    }
    if (b.kind == BreakKind::Watch) out << ":" << b.length;
    out << (b.enabled ? "" : " (off)") << " hits " << b.hits << "\n";
  }
}

}  // namespace

void DebugPrompt::ShowWhere(const System& p) { out_ << Listing(p, p.cpu.EIP) << "\n"; }

// Returns true for a known command even when its arguments are refused, since the answer has then
// been written; the comma in those return statements prints the message and yields true. False
// makes Ask report an unknown command.
bool DebugPrompt::Inspect(System& p, const std::string& command, std::istream& args) {
  std::string a, b;
  // Words that are missing leave a and b empty, which the commands below take as a default or
  // refuse.
  args >> a >> b;
  if (command == "break" || command == "b") {
    // The word api is tested before any symbol lookup, so a code symbol of that name cannot be
    // reached by typing it alone.
    if (a == "api") {
      const auto code = ParseNumber(b);
      if (!code) return out_ << "break api takes a command code (0x20 or 32)\n", true;
      out_ << "breakpoint " << p.dbg.AddApi(*code) << ": api " << Hex(*code, 8) << "\n";
      return true;
    }
    const auto at = UserAddress(p, a, SymbolSpace::Code);
    if (!at) return out_ << "no such address or symbol: " << a << "\n", true;
    out_ << "breakpoint " << p.dbg.AddCode(*at) << ": " << Listing(p, *at) << "\n";
  } else if (command == "watch") {
    // The parser is handed a lookup in the data symbols, whereas break resolves its address among
    // the code symbols.
    const ParsedWatch w =
        ParseWatchRange(a, MaxWatchLength, [&p](std::string_view t) { return UserAddress(p, t, SymbolSpace::Data); });
    if (!w.range) return out_ << "watch takes ADDR[:LEN] (LEN 1 to " << MaxWatchLength << ")\n", true;
    // An empty string means that the range is accepted; otherwise the text is the message to show,
    // and no watchpoint is added.
    const std::string outside = WatchOutsideData(p, *w.range);
    if (!outside.empty()) return out_ << outside << "\n", true;
    const auto [at, length] = *w.range;
    out_ << "breakpoint " << p.dbg.AddWatch(at, length) << ": watch " << Hex(at, 8) << ":" << length << "\n";
  } else if (command == "delete" || command == "d") {
    const auto id = ParseNumber(a);
    if (!id || !p.dbg.Remove(static_cast<int>(*id))) return out_ << "no breakpoint " << a << "\n", true;
    out_ << "deleted " << *id << "\n";
  } else if (command == "info") {
    ListBreakpoints(p, out_);
  } else if (command == "regs") {
    std::string dump = RegisterDump(p, "registers");
    // Carriage returns are taken out so that the dump ends its lines as the other answers do.
    dump.erase(std::remove(dump.begin(), dump.end(), '\r'), dump.end());
    out_ << dump << "\n";
  } else if (command == "x") {
    const auto at = UserAddress(p, a, SymbolSpace::Data);
    const auto count = b.empty() ? std::optional<uint32_t>(64) : ParseNumber(b);
    if (!at || !count) return out_ << "x takes ADDR [N]\n", true;
    const uint32_t n = std::min(*count, MaxDumpBytes);
    // A count of 40 gives rows of 16, 16 and 8 bytes.
    for (uint32_t i = 0; i < n; i += 16) out_ << DataLine(p, *at + i, std::min<uint32_t>(16, n - i)) << "\n";
  } else if (command == "disas") {
    // Without an address the listing starts at the instruction the guest stands on.
    const auto at = a.empty() ? std::optional<uint32_t>(p.cpu.EIP) : UserAddress(p, a, SymbolSpace::Code);
    const auto count = b.empty() ? std::optional<uint32_t>(8) : ParseNumber(b);
    if (!at || !count) return out_ << "disas takes [ADDR] [N]\n", true;
    uint32_t next = *at;
    for (uint32_t i = 0; i < std::min(*count, MaxListing); ++i) {
      out_ << Listing(p, next) << "\n";
      // Each step adds the length of the instruction just listed, so a start inside an instruction
      // yields a listing that is out of step with the real code.
      next += Disassemble(Code(p), next, p.cpu.profile).length;
    }
  } else if (command == "help" || command == "h") {
    out_ << "break ADDR|SYM, break api CODE, watch ADDR[:LEN], delete N, info, continue, step, next,\n"
            "regs, x ADDR [N], disas [ADDR] [N], quit\n";
  } else {
    return false;
  }
  return true;
}

DebugGo DebugPrompt::Ask(System& p) {
  for (;;) {
    out_ << "(zavik) " << std::flush;
    std::string line;
    // The end of the input quits instead of asking again, which would loop for ever on a closed
    // pipe.
    if (!std::getline(in_, line)) {
      out_ << "\n";
      return DebugGo::Quit;
    }
    std::istringstream words(line);
    std::string command;
    // A blank line has no first word and simply brings the prompt back.
    if (!(words >> command)) continue;
    // Only the command word is lowered; its arguments keep their case, which matters to symbol
    // names.
    command = Lower(command);
    if (command == "continue" || command == "c") return DebugGo::Continue;
    if (command == "step" || command == "s") return DebugGo::Step;
    if (command == "next" || command == "n") return DebugGo::Next;
    if (command == "quit" || command == "q") return DebugGo::Quit;
    if (!Inspect(p, command, words)) out_ << "unknown command " << command << " (help lists them)\n";
  }
}

}  // namespace zavik
