// The process's heap, set up for a long run: blocks of 256 KiB and more come straight from
// the system and go back to it when they are freed.
//
// A run takes a rewind state every second, and with it a payload of a megabyte or more
// that lives for a moment. Left to itself, glibc's malloc raises its threshold for such
// blocks to the largest one freed, serves the next ones from the heap, and keeps a freed
// top of the heap of that size or gives it back by turns: the resident set of a run whose
// memory is otherwise flat goes up and down by a couple of megabytes. Called once, at the
// start of main; elsewhere than glibc it does nothing.
#pragma once

namespace zavik {

void MapLargeBlocks();

}  // namespace zavik
