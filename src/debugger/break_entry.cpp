/*
 * Turns the text a user writes for a breakpoint into a BreakEntry or an error to show, and carries
 * entries on to the Breakpoints list. ParseBreakEntry splits the text into words, picks the kind
 * and reads the operand: Watch goes through ParseWatchRange and WatchOutsideData, the other kinds
 * through ParseNumber or UserAddress. Parsing only reads the System and sets nothing. A caller
 * then takes the entry to SameBreak to look for an equal one, to AddBreak to set it and to
 * DescribeBreak to name it.
 */
#include "debugger/break_entry.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "console/format.h"
#include "console/system.h"
#include "core/cpu.h"
#include "core/machine.h"

namespace zavik {

namespace {

constexpr const char* EntryForms = "code ADDR, watch ADDR[:LEN] or api CODE";

std::string Lower(std::string_view text) {
  std::string s(text);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The words are views into `text`, so they are valid only as long as the caller's characters are.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    // Blanks at the end of the text leave `end` equal to `at`; without this test they would count
    // as an empty word and upset the word count.
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

ParsedBreakEntry Refused(std::string error) { return {std::nullopt, std::move(error)}; }

ParsedBreakEntry Watch(const System& p, std::string_view operand) {
  // Operands are read with data symbols here, while code entries use code symbols, so one name may
  // give different addresses in the two.
  const ParsedWatch w = ParseWatchRange(operand, MaxWatchLength,
                                        [&p](std::string_view a) { return UserAddress(p, a, SymbolSpace::Data); });
  const std::string given(operand);
  if (w.fault == WatchFault::Address)
    return Refused("no such data address, symbol or register: " + given.substr(0, given.find(':')));
  if (w.fault == WatchFault::Length)
    return Refused("watch takes LEN 1 to " + std::to_string(MaxWatchLength) + ": " + given);
  // The range may be dereferenced only here, after both faults have returned: ParseWatchRange
  // leaves it empty with either.
  if (std::string outside = WatchOutsideData(p, *w.range); !outside.empty()) return Refused(std::move(outside));
  return {BreakEntry{.kind = BreakKind::Watch, .address = w.range->offset, .length = w.range->length}, ""};
}

}  // namespace

std::optional<uint32_t> UserAddress(const System& p, std::string_view text, SymbolSpace space) {
  // Registers are compared first, so a symbol spelled like a register cannot be reached by that
  // name. Symbols get the text as written, not the lowered copy.
  const std::string name = Lower(text);
  for (int r = 0; r < 8; ++r)
    if (name == Reg32Names[r]) return static_cast<uint32_t>(p.cpu.Regs[r]);
  if (name == "eip") return p.cpu.EIP;
  return ParseAddress(text, p.dbg.symbols, space);
}

std::string WatchOutsideData(const System& p, const WatchRange& range) {
  const uint64_t size = p.cpu.DataMemory.size;
  // The sum is made in 64 bits: offset FFFFFFFF with length 2 gives 0x100000001 and is refused,
  // where 32 bits would wrap to 1 and pass. A range that ends exactly at the size is accepted.
  if (uint64_t{range.offset} + range.length <= size) return "";
  return "watch " + Hex(range.offset, 8) + ":" + std::to_string(range.length) + " lies past the end of data memory (" +
         std::to_string(size) + " bytes)";
}

ParsedWatch ParseWatchRange(std::string_view text, uint32_t maxLength, const AddressReader& address) {
  const auto colon = text.find(':');
  // Without a colon, find gives npos and substr returns the whole text, so the length stays 1.
  const auto at = address(text.substr(0, colon));
  std::optional<uint32_t> length = 1;
  if (colon != std::string_view::npos) length = ParseNumber(text.substr(colon + 1));
  // The address is judged before the length: when both are bad, the address is the one reported.
  if (!at) return {std::nullopt, WatchFault::Address};
  if (!length || *length == 0 || *length > maxLength) return {std::nullopt, WatchFault::Length};
  return {WatchRange{*at, *length}, WatchFault::None};
}

ParsedBreakEntry ParseBreakEntry(const System& p, std::string_view text) {
  const std::vector<std::string_view> words = Words(text);
  if (words.empty()) return Refused(std::string("write ") + EntryForms);
  const std::string kind = Lower(words[0]);
  const char* usage = kind == "code"    ? "code ADDR|SYMBOL"
                      : kind == "watch" ? "watch ADDR|SYMBOL[:LEN]"
                      : kind == "api"   ? "api CODE"
                                        : nullptr;
  if (usage == nullptr) return Refused("unknown kind \"" + std::string(words[0]) + "\": write " + EntryForms);
  // Exactly one operand is allowed, so blanks around the colon, as in "watch 1234 : 4", make four
  // words and are refused.
  if (words.size() != 2) return Refused(std::string("write ") + usage);
  const std::string_view operand = words[1];
  if (kind == "watch") return Watch(p, operand);
  if (kind == "api") {
    const auto code = ParseNumber(operand);
    if (!code) return Refused("api takes a command code (0x20 or 32): " + std::string(operand));
    return {BreakEntry{.kind = BreakKind::Api, .address = *code}, ""};
  }
  const auto at = UserAddress(p, operand, SymbolSpace::Code);
  if (!at) return Refused("no such code address, symbol or register: " + std::string(operand));
  return {BreakEntry{.kind = BreakKind::Code, .address = *at}, ""};
}

// Neither the enabled state nor the access is compared, so a disabled breakpoint matches as well.
// The pointer leads into the list and must not be kept across a change of it.
const Breakpoint* SameBreak(const Breakpoints& dbg, const BreakEntry& entry) {
  for (const Breakpoint& b : dbg.List())
    if (!b.oneShot && b.kind == entry.kind && b.address == entry.address && b.length == entry.length) return &b;
  return nullptr;
}

int AddBreak(Breakpoints& dbg, const BreakEntry& entry) {
  switch (entry.kind) {
    case BreakKind::Code: return dbg.AddCode(entry.address);
    case BreakKind::Api: return dbg.AddApi(entry.address);
    case BreakKind::Watch: return dbg.AddWatch(entry.address, entry.length);
  }
  // Reached only with a value outside the enum; AddWatch returns the same 0 when it sets nothing.
  return 0;
}

std::string DescribeBreak(const Breakpoints& dbg, const BreakEntry& entry) {
  std::string text = std::string(BreakKindName(entry.kind)) + " " + Hex(entry.address, 8);
  if (entry.kind == BreakKind::Watch) text += ":" + std::to_string(entry.length);
  // An api entry's address is a command code, so no symbol is looked up for it.
  const std::string where = entry.kind == BreakKind::Code    ? dbg.symbols.Describe(entry.address)
                            : entry.kind == BreakKind::Watch ? dbg.symbols.Describe(entry.address, SymbolSpace::Data)
                                                             : "";
  return where.empty() ? text : text + " " + where;
}

}  // namespace zavik
