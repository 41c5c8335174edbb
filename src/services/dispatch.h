// The system-call gates and the command-list dispatcher.
#pragma once

#include <cstdint>
#include <string>

namespace zavik {

struct System;

// Performs one system call for a far call with this selector (see the command table).
void ApiDispatch(System& p, int32_t selector);
// Reads the next doubleword of the command list at DS:EBX and advances EBX.
uint32_t ReadParam(System& p);

// The most commands one dispatch performs. No application needs nearly as many; a list
// that runs past it never ends (it loops through memory), so it ends the program.
constexpr int64_t MaxCommandsPerDispatch = int64_t{1} << 20;
// The same for the system API gate, which knows only ShellOpen and the list end and shows
// a box for every other code: a list past this many is no application's.
constexpr int64_t MaxSystemCommandsPerDispatch = int64_t{1} << 12;

// A command list the player cannot go on with (its cursor would move backwards, or it
// runs past MaxCommandsPerDispatch): a box saying why, then the end at once.
[[noreturn]] void EndRunawayList(System& p, const std::string& boxDetail, const std::string& reason);
// Advances EBX over `bytes` of inline data in the command list; a cursor that would wrap
// past the end of the address space (and so move backwards) ends the program.
void SkipInline(System& p, const char* command, uint64_t bytes);

}  // namespace zavik
