// zavik-run: the player without a desktop.
#include <cstring>
#include <iostream>

#include "host/headless/runner.h"

int main(int argc, char** argv) {
  // --version before the options' end, wherever it stands, as --help is.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "zavik-run " << ZAVIK_VERSION << "\n";
      return 0;
    }
  }
  return zavik::RunHeadless(argc, argv);
}
