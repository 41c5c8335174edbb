// State of the host shell: where the program and its image are, the temporary files.
#pragma once

#include <string>

namespace zavik {

class Archive;

struct Shell {
  std::string ProgramPath;    // as started (argv[0]); links not resolved
  std::string CommandLine;    // the arguments, joined by spaces
  std::string ProgramFolder;  // ends in the host's separator; non-empty once started up
  std::string ImagePath;
  std::string ChosenImage;    // the image as chosen (not a restored copy)
  std::string ImageFolder;    // folder of the image as chosen (not a restored copy)
  std::string TempFolder;     // ends in the host's separator
  std::string TempTag;        // eight lower-case hexadecimal digits
  std::string ToneFilePath;
  bool ImageRestored = false;
  std::string FontBitmapPath;  // the font bitmap file loaded; empty when none was

  // The saved shell, for information (a loaded state leaves the shell as it is): whether
  // the image was restored from a compressed one, and its path.
  void Serialize(Archive& ar);
};

// The program's own file name without folder and extension.
std::string ProgramName(const Shell& sh);

}  // namespace zavik
