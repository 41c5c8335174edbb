/*
 * Converts the tick budget between text and number, formats the instruction totals, and hands a
 * new budget on as an input event.
 */
#include "session/budget.h"

#include <charconv>

#include "core/machine.h"
#include "session/input.h"

namespace zavik {

std::optional<int> ParseBudget(std::string_view text) {
  if (text == "max") return MaxTickBudget;
  int value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so "12x" leaves stop short of end; "-5"
  // parses but falls below 1.
  if (text.empty() || error != std::errc() || stop != end || value < 1 || value > MaxTickBudget) return std::nullopt;
  return value;
}

std::string BudgetText(int budget) { return budget == MaxTickBudget ? "max" : std::to_string(budget); }

std::string InstructionsLine(const Machine& m) {
  return "instructions " + std::to_string(m.InstrTotal) + " (count " + std::to_string(m.InstrCount) + ")\n";
}

void SendBudget(System& p, int budget) { SendInput(p, {.kind = InputKind::Budget, .code = budget}); }

}  // namespace zavik
