// File names the application gives in its own code page.
#pragma once

#include <string>

namespace zavik {

struct System;

// The host path of a plain file name in CP932 bytes, in the folder of the loaded image;
// "" when refused: a byte the code page maps to no character (control bytes and NUL
// included), a separator, a drive or a ".." part.
std::string GuestFilePath(const System& p, const std::string& cp932Name);

// True when `hostPath` obeys the same rule: a plain file name of printable characters
// directly in the folder of the loaded image (a path that comes from elsewhere, such as a
// state file, is held to it before it is opened).
bool IsGuestFilePath(const System& p, const std::string& hostPath);

}  // namespace zavik
