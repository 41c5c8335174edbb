/*
 * Calls MapLargeBlocks first, then makes RunHeadless's result the exit status.
 */
#include "host/headless/runner.h"
#include "shell/large_blocks.h"

int main(int argc, char** argv) {
  zavik::MapLargeBlocks();
  return zavik::RunHeadless(argc, argv);
}
