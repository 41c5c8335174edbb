// Temporary files: the folder they go to, and their safe creation (exclusive, never
// through a link, readable only by the user).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zavik {

// TEMP, then TMP, then TMPDIR, then the system's temporary folder; ends in a separator.
std::string ChooseTempFolder();
// What sets this process's temporary names apart from another player's at the same time
// in the same folder: the process id, in decimal.
std::string ProcessTag();
// Creates `path` exclusively (fails when anything, a link included, is already there)
// with mode 0600 and writes `bytes`. Returns false with a description on failure.
bool WritePrivateFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace zavik
