// The tick budget as users and files write it, and the instruction total as the debugger
// tells it. The budget: a whole number of instructions per tick
// from 1 to MaxTickBudget, or "max" (MaxTickBudget: the tick runs until the guest waits,
// jumps to itself, ends or is stopped, and at most that many instructions).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zavik {

struct System;
struct Machine;

// "max" or the number; nullopt for anything else (out of range, signs, trailing words).
std::optional<int> ParseBudget(std::string_view text);
// The budget as ParseBudget reads it back: "max" for MaxTickBudget, else the number.
std::string BudgetText(int budget);

// Sets the budget through the input entry, so that a recording holds it at the point of
// the run where it changed.
void SendBudget(System& p, int budget);

// "instructions T (count C)\n": the 64-bit total since loading and the 32-bit count.
std::string InstructionsLine(const Machine& m);

}  // namespace zavik
