// The modal dialogs of the desktop: message boxes and the file-open dialog.
#pragma once

#include <QMessageBox>
#include <optional>
#include <string>

#include "host/host.h"

namespace zavik {

// The title of every box and of an untitled dialog: the player's name.
inline constexpr const char* DialogTitle = "zavik";

// A message box with `text` (line breaks as "\n" or "\r\n"), shown as plain text, and
// `details` behind its "Show Details..." button when not empty. True for OK or Yes.
bool ShowMessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons, const std::string& details = {});

// The file-open dialog: `filter` is "description|patterns|..." (patterns separated by
// ';'), its first entry selected; a typed name without extension gets ".bin". nullopt
// when the user cancels. The dialog is Qt's own (not the platform's) when ZAVIK_TEST is set.
std::optional<std::string> ShowFileDialog(const std::string& title, const std::string& filter);

}  // namespace zavik
