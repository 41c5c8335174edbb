// Start-up, image loading, the file dialog.
#pragma once

#include <string>

namespace zavik {

struct System;

// The start-up sequence (first run), or the reload when it has run before.
void Startup(System& p);
// Makes `path` the image that the next load reads (ImagePath, ChosenImage) and the folder
// of the application's files (ImageFolder).
void UseImage(System& p, const std::string& path);
// Reads ImagePath into the machine (restoring a compressed image first); ends the program
// on a bad image.
void LoadImage(System& p);
// The file-open dialog. Returns the chosen path, `fallback` on cancel, "" on a failure.
std::string ChooseFile(System& p, const std::string& title, const std::string& filter,
                       const std::string& fallback);
// The orderly shutdown's clean-up (without ending): stops the tone, deletes temporary files.
void ShutdownCleanup(System& p);
// Resolves a plain file name given by the application in the folder of the loaded image.
// Returns "" for a name with a separator, a drive or a ".." part, or an empty name.
std::string ResolveGuestFileName(const System& p, const std::string& name);

}  // namespace zavik
