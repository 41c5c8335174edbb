// The desktop's document opener: xdg-open, run with an argument list (never a shell),
// its exit status mapped onto the result classes of Host::OpenDocument.
#pragma once

#include <string>

namespace zavik {

// Results besides those of the table must stay at 32 or below (above is success): another
// exit status s of xdg-open gives -s, a crash (or no end to wait for) OpenerCrashed.
inline constexpr int OpenSucceeded = 33;
inline constexpr int OpenerCrashed = -256;

// Maps an exit status of xdg-open: 0 -> 33 (success), 2 (file missing) -> 2, 3 (no tool
// or no association) -> 31, 4 (the action failed) -> 27, any other s -> -s.
int MapOpenerExit(int exitStatus);

// Opens `path` with its associated program and waits for xdg-open (at most `waitMs`: its
// errors come back within milliseconds, and the guest is stopped while it waits).
// xdg-open missing -> 31. When xdg-open is still running after the wait, it has started
// the program and waits for it: that counts as success, and the program stays open.
int OpenWithDesktop(const std::string& path, const std::string& workingFolder, int waitMs = 3000);

}  // namespace zavik
