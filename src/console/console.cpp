/*
 * Finds a toggle by exact, case-sensitive caption: "LOG" gives 4, "log" gives -1.
 */
#include "console/console.h"

namespace zavik {

int ToggleIndex(const std::string& caption) {
  for (int i = 0; i < ToggleCount; ++i)
    if (caption == ToggleCaptions[i]) return i;
  return -1;
}

}  // namespace zavik
