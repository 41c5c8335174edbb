// What a user writes to set a breakpoint, read the same way by every front end: zavik-run's
// --watch and --break-api options and its --debug prompt, and the desktop's debugger panel.
//
// - an address: a register (eax to edi, or eip; any case), a symbol, or a hexadecimal
//   offset (UserAddress). zavik-run's options, given before the guest runs, take symbols
//   and offsets only (ParseAddress).
// - a watch range: "ADDR" or "ADDR:LEN"; LEN is a number (hexadecimal with 0x, else
//   decimal), 1 when left out, and at least 1.
// - a command code: a number as LEN is (ParseNumber).
// - an entry of the debugger panel: the kind, then its operand: "code ADDR",
//   "watch ADDR[:LEN]" or "api CODE".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "debugger/breakpoints.h"
#include "debugger/symbols.h"

namespace zavik {

struct System;

// The longest range the prompt and the panel watch: around every system call the watched
// bytes are copied and compared (ServiceWriteWatch), so a range stays small.
constexpr uint32_t MaxWatchLength = 4096;

// A register's value (eax to edi, eip; any case), a symbol of `space`, or a hexadecimal
// offset; none when it is neither.
std::optional<uint32_t> UserAddress(const System& p, std::string_view text, SymbolSpace space);

struct WatchRange {
  uint32_t offset = 0;
  uint32_t length = 1;
};

// Why a watch range was refused.
enum class WatchFault { None, Address, Length };

struct ParsedWatch {
  std::optional<WatchRange> range;
  WatchFault fault = WatchFault::None;  // set when there is no range
};

// Why the range cannot be watched on this player (it runs past the end of data memory,
// where no write can land), or "" when it can.
std::string WatchOutsideData(const System& p, const WatchRange& range);

// Reads an address of a watch range (UserAddress or ParseAddress, as the front end takes them).
using AddressReader = std::function<std::optional<uint32_t>(std::string_view)>;

// "ADDR" or "ADDR:LEN" (split at the first ':'): ADDR through `address`; LEN from 1 to
// `maxLength`.
ParsedWatch ParseWatchRange(std::string_view text, uint32_t maxLength, const AddressReader& address);

// A breakpoint as the panel's field gives it: the kind, the code address, command code or
// first watched offset, and the watch's length.
struct BreakEntry {
  BreakKind kind = BreakKind::Code;
  uint32_t address = 0;
  uint32_t length = 1;
};

struct ParsedBreakEntry {
  std::optional<BreakEntry> entry;
  std::string error;  // why there is no entry, for the user
};

// "code ADDR", "watch ADDR[:LEN]" or "api CODE" (the kind in any case, words apart by
// blanks). ADDR is read by UserAddress: code symbols for code, data symbols for watch. A
// watch range is at most MaxWatchLength bytes and lies inside data memory.
ParsedBreakEntry ParseBreakEntry(const System& p, std::string_view text);

// A breakpoint the user set (not a one-shot one) of the same kind, address and length, or
// nullptr: a front end offers it instead of setting a second one.
const Breakpoint* SameBreak(const Breakpoints& dbg, const BreakEntry& entry);

// Sets the breakpoint; returns its id (as Breakpoints' Add functions do).
int AddBreak(Breakpoints& dbg, const BreakEntry& entry);

// "code 0000002E add_points", "watch 00001234:4 score", "api 00000118": what a front end
// says it set.
std::string DescribeBreak(const Breakpoints& dbg, const BreakEntry& entry);

}  // namespace zavik
