/*
 * Carries the debugger options of a headless run through the tick loop. Prepare loads symbols,
 * sets breakpoints and watches, opens the trace and creates the prompt, so it has to come before
 * the other calls. Begin then stands before the first tick, and BeforeTick and AfterTick go around
 * a tick. During a tick the player reaches Before and After through its observer pointer, which
 * Observe sets or clears. AfterTick uses seenHits_ to tell a new hit from an old one, and either
 * ends the run or hands control to Prompt.
 */
#include "host/headless/runner_debug.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <span>

#include "console/format.h"
#include "console/system.h"
#include "core/cpu.h"
#include "core/disasm.h"
#include "debugger/break_entry.h"
#include "session/run_control.h"

namespace zavik {

namespace {

std::string Where(const System& p, uint32_t address, SymbolSpace space = SymbolSpace::Code) {
  const std::string s = p.dbg.symbols.Describe(address, space);
  return s.empty() ? "" : " " + s;
}

// "ADDR" or "ADDR:LEN" as a watch range; with `afterStart` it waits for the start-up's
// data copy (the first system call).
std::string AddWatch(System& p, const std::string& text, bool afterStart) {
  const ParsedWatch w = ParseWatchRange(text, p.cpu.DataMemory.size, [&p](std::string_view a) {
    return ParseAddress(a, p.dbg.symbols, SymbolSpace::Data);
  });
  if (!w.range) return "--watch takes ADDR[:LEN] with a symbol or a hexadecimal offset: " + text;
  const int id = p.dbg.AddWatch(w.range->offset, w.range->length);
  if (afterStart) p.dbg.HoldUntilFirstCall(id);
  return "";
}

// all_of is true for an empty range, so empty text is refused separately. The cast keeps isxdigit
// defined for bytes above 0x7F, which are negative where char is signed.
bool AllHexDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// "SYM", "SYM+N", a hexadecimal code address, or "FILE:LINE" of the source lines.
std::string AddBreak(System& p, const std::string& text) {
  if (const size_t colon = text.rfind(':'); colon != std::string::npos && !p.dbg.lines.Empty()) {
    const std::string file = text.substr(0, colon);
    const auto line = ParseNumber(text.substr(colon + 1));
    // If the part after the colon is no number the list stays empty, which ends in the same error
    // as a line without code.
    const std::vector<uint32_t> at = line ? p.dbg.lines.AddressesOf(file, static_cast<int>(*line)) : std::vector<uint32_t>{};
    if (at.empty()) return "--break: no code at " + text;
    for (const uint32_t a : at) p.dbg.AddCode(a);
    return "";
  }
  const auto at = ParseAddress(text, p.dbg.symbols);
  if (!at) return "--break takes a symbol, FILE:LINE or a hexadecimal code address: " + text;
  // A word that is a symbol and a hexadecimal number too is the symbol; 0x makes it a number.
  if (AllHexDigits(text) && p.dbg.symbols.Find(text, SymbolSpace::Code))
    std::cerr << "zavik-run: --break " << text << " is the symbol " << text << " at " << Hex(*at, 8)
              << "; write 0x" << text << " for the address\n";
  p.dbg.AddCode(*at);
  return "";
}

}  // namespace

DebugSession::~DebugSession() {
  // Another observer set in the meantime must stay; this one must go, or the player would call a
  // destroyed object.
  if (player_ && player_->observer == this) player_->observer = nullptr;
}

std::string DebugSession::Prepare(System& p, const RunOptions& o) {
  player_ = &p;
  if (!o.symbolsFile.empty()) {
    // Loading into a local table leaves the player's symbols as they were when the file fails.
    // Breakpoints and watches come later because their names are looked up in the new table.
    SymbolTable symbols;
    if (std::string error = symbols.Load(o.symbolsFile); !error.empty()) return "--symbols: " + error;
    p.dbg.symbols = std::move(symbols);
  }
  // The command line's breakpoints, however many, arm the Cpu once.
  const Breakpoints::ArmOnce armOnce(p.dbg);
  for (const std::string& b : o.breaks) {
    if (const std::string error = AddBreak(p, b); !error.empty()) return error;
  }
  for (const std::string& c : o.breakApis) {
    const auto code = ParseNumber(c);
    if (!code) return "--break-api takes a command code (0x20 or 32): " + c;
    p.dbg.AddApi(*code);
  }
  for (const std::string& w : o.watches)
    if (std::string error = AddWatch(p, w, o.watchAfterStart); !error.empty()) return error;
  if (!o.traceFile.empty()) {
    trace_ = std::make_unique<InstructionTrace>();
    if (std::string error = trace_->Open(o.traceFile, o.traceLimit); !error.empty()) return error;
  }
  if (o.debug) prompt_ = std::make_unique<DebugPrompt>(std::cin, std::cout);
  // Hits counted up to here are old, so ReportHit stays silent about them.
  seenHits_ = p.dbg.HitSerial();
  Observe(p);
  return "";
}

// The observer is set only while something needs each instruction.
void DebugSession::Observe(System& p) {
  // Asked again after ticks and prompts, so a trace that has reached its limit stops costing a
  // call per instruction.
  const bool needed = trace_ && !trace_->Full();
  p.observer = needed ? this : nullptr;
}

bool DebugSession::Begin(System& p) {
  if (!prompt_) return true;
  prompt_->Out() << "zavik-run: the guest stands before its first instruction; continue runs it\n";
  prompt_->ShowWhere(p);
  return Prompt(p);
}

void DebugSession::BeforeTick(long tick) {
  if (trace_) trace_->SetTick(tick);
}

void DebugSession::Before(const System& p) {
  if (trace_) trace_->Before(p);
}

void DebugSession::After(const System& p) {
  if (trace_) trace_->After(p);
}

bool DebugSession::ReportHit(const System& p) {
  if (p.dbg.HitSerial() == seenHits_ || !p.dbg.LastHit()) return false;
  seenHits_ = p.dbg.HitSerial();
  const BreakHit& hit = *p.dbg.LastHit();
  std::cerr << "break: " << BreakKindName(hit.kind) << " at " << Hex(hit.address, 8)
            << (hit.where.empty() ? "" : " " + hit.where) << "\n";
  if (!hit.line.empty()) std::cerr << "line: " << hit.line << "\n";
  if (hit.kind == BreakKind::Watch) {
    // Two hexadecimal digits per byte: a write of 2 bytes shows its values 4 digits wide.
    std::cerr << "watch: " << hit.writeLength << (hit.writeLength == 1 ? " byte" : " bytes") << " at "
              << Hex(hit.writeAddress, 8) << Where(p, hit.writeAddress, SymbolSpace::Data) << ": "
              << Hex(hit.oldValue, 2 * static_cast<int>(hit.writeLength)) << " -> "
              << Hex(hit.newValue, 2 * static_cast<int>(hit.writeLength)) << "\n";
  } else if (hit.kind == BreakKind::Api) {
    std::cerr << "api: command " << Hex(hit.code, 8) << " at list entry " << Hex(hit.entry, 8)
              << Where(p, hit.entry, SymbolSpace::Data) << "\n";
  }
  return true;
}

bool DebugSession::AfterTick(System& p) {
  if (p.Ended()) return false;
  const bool hit = ReportHit(p);
  if (!prompt_) {
    if (hit) stopped_ = true;
    Observe(p);
    return hit;
  }
  // The prompt is skipped only for a running player without a new hit; a finished step or other
  // pause falls through to it.
  if (p.run.Running() && !hit) {
    Observe(p);
    return false;
  }
  prompt_->ShowWhere(p);
  // The meanings are opposite: Prompt returns true to go on, AfterTick returns true to end.
  return !Prompt(p);
}

bool DebugSession::Prompt(System& p) {
  if (trace_) trace_->Flush();  // the file holds every line so far while the prompt waits
  const DebugGo go = prompt_->Ask(p);
  if (go == DebugGo::Quit) {
    stopped_ = true;
    p.observer = nullptr;
    return false;
  }
  // One-shot breakpoints and step mode left by the previous command are cleared before the new
  // command sets its own.
  p.dbg.RemoveOneShots();
  p.run.SetStepMode(false);
  if (go == DebugGo::Next) {
    p.run.StepOver();
  } else if (go == DebugGo::Step) {
    p.run.StepInstruction();
  } else {
    p.run.Continue();
  }
  Observe(p);
  return true;
}

}  // namespace zavik
