// The drawing figures of zavik-bench: full redraws of an 80 x 25 text box from the font
// bitmap and in the window text font, of a 640 x 480 depth-4 graphics box, an ImageDraw
// of the same size, and one memcpy of that many pixels as the floor to compare with.
#pragma once

namespace zavik::bench {

// Prints the "RESULT draw ..." line: milliseconds per full redraw, each the median of
// `samples` runs, the five kinds interleaved.
void PrintDrawResult(int samples);

}  // namespace zavik::bench
