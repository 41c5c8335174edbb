/*
 * Turns the argument list into a CommandLine and builds the usage text, both driven by the Options
 * table. ParseCommandLine walks the arguments once and hands each option to ReadOption, which may
 * consume a second argument through the shared index. The first problem fills the error field and
 * ends parsing, leaving the other fields partly filled, so callers must check error first.
 */
#include "app/command_line.h"

#include <array>

namespace zavik {

namespace {

struct Option {
  const char* name;
  const char* value;  // the value's name in the usage text; null for a switch
  const char* help;
};

constexpr std::array<Option, 4> Options = {{
    {"--record", "FILE", "write the session to FILE, for zavik-run --replay"},
    {"--gdb", "PORT", "wait for gdb on 127.0.0.1:PORT before the first instruction"},
    {"--help", nullptr, "show this help and exit"},
    {"--version", nullptr, "show the version and exit"},
}};

const Option* FindOption(const std::string& name) {
  for (const Option& option : Options)
    if (name == option.name) return &option;
  return nullptr;
}

// Reads the option at args[i] (advancing i past its value); false on an error.
bool ReadOption(const std::vector<std::string>& args, size_t& i, CommandLine& line) {
  const std::string& arg = args[i];
  const size_t equals = arg.find('=');
  // Without '=', equals is npos and substr takes the whole argument; "--gdb=1234" gives the name
  // "--gdb".
  const std::string name = arg.substr(0, equals);
  const Option* option = FindOption(name);
  if (!option) {
    line.error = "unknown option " + name;
    return false;
  }
  if (!option->value) {
    if (equals != std::string::npos) {
      line.error = name + " takes no value";
      return false;
    }
    if (name == "--help") line.help = true;
    if (name == "--version") line.version = true;
    return true;
  }
  if (equals != std::string::npos) {
    // An empty value, as in "--gdb=", is accepted here; a repeated option keeps its last value.
    line.values[name] = arg.substr(equals + 1);
  } else if (i + 1 < args.size()) {
    // The next argument is taken whatever it looks like, so "--record --help" records to a file
    // named "--help".
    line.values[name] = args[++i];
  } else {
    line.error = name + " needs a value";
    return false;
  }
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options && arg == "--") {
      options = false;
      continue;
    }
    // A lone "-" fails the size test and is taken as the image.
    if (options && arg.size() > 1 && arg[0] == '-') {
      if (!ReadOption(args, i, line)) return line;
      continue;
    }
    if (line.image) {
      line.error = "more than one image given (" + *line.image + ", " + arg + ")";
      return line;
    }
    line.image = arg;
    options = false;  // what follows the image is not read as options either
  }
  return line;
}

std::string UsageText() {
  std::string text =
      "Usage: zavik [options] [--] [IMAGE]\n"
      "Runs the ZAVIK application IMAGE (.bin or .org) in the desktop player; without\n"
      "IMAGE, a file dialog asks for one.\n\nOptions:\n";
  for (const Option& option : Options) {
    std::string head = std::string("  ") + option.name;
    if (option.value) head += std::string(" ") + option.value;
    // Help texts start at column 22: "  --record FILE" has 15 characters and gets 7 spaces. A
    // longer head gets two spaces instead.
    if (head.size() < 22) head.resize(22, ' ');
    else head += "  ";
    text += head + option.help + "\n";
  }
  text += "  --                    end of the options: the next argument is the image\n";
  return text;
}

}  // namespace zavik
