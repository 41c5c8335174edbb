#include "console/system.h"
#include "display/commands.h"
#include "display/state.h"

namespace zavik {

// Level 0xFF with bit 3 of the index, 0x84 without; bits 0, 1, 2 switch red, green, blue
// on. Entry 8 (the dark half's "bright black") is light grey instead.
void BuildPalette16(System& p) {
  for (int i = 0; i < 16; ++i) {
    const int level = (i & 8) ? 0xFF : 0x84;
    p.disp.Palette16[i] = MakeRgb((i & 1) ? level : 0, (i & 2) ? level : 0, (i & 4) ? level : 0);
  }
  p.disp.Palette16[8] = MakeRgb(0xC4, 0xC4, 0xC4);
}

}  // namespace zavik
