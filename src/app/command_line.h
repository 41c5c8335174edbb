// The desktop player's command line: `zavik [options] [--] [IMAGE]`.
//
// Options are read up to the first argument that is not one, or up to `--`; what follows
// is the image, one argument, used exactly as given. An option that takes a value is
// given as `--name VALUE` or `--name=VALUE`. To add an option, add a row to Options in
// command_line.cpp and read it from CommandLine::values.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zavik {

struct CommandLine {
  bool help = false;
  bool version = false;
  std::optional<std::string> image;
  std::map<std::string, std::string> values;  // options with a value, by name ("--record")
  std::string error;                          // non-empty: bad usage
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage text of --help.
std::string UsageText();

}  // namespace zavik
