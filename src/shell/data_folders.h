// Where the player finds its own data files (the font bitmap): relative to the program
// itself, so that an installation under any prefix and the build tree both work.
#pragma once

#include <string>
#include <vector>

namespace zavik {

// The folders looked in, in order, each ending in '/', without repeats:
//  1. `programFolder`, the folder the program was started from (links not resolved), so a
//     font bitmap named after an application may lie beside the link that starts it;
//  2. <folder of `executable`>/../share/zavik: an installation under any prefix;
//  3. the folder of `executable`: the build tree, where the data lies beside the programs;
//  4. the data folder of the prefix the build was configured for.
// `executable` is the running program's own file (links resolved); empty leaves out 2 and 3.
std::vector<std::string> DataFolders(const std::string& programFolder, const std::string& executable);

// The running program's own file, links resolved; empty when the system does not say.
std::string RunningExecutable();

}  // namespace zavik
