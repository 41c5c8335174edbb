// The file dialog's filter: the player's "description|patterns|..." list as Qt name filters.
#pragma once

#include <QStringList>
#include <string>

namespace zavik {

// "desc|*.a;*.b|desc2|*.c|" becomes {"desc (*.a *.b)", "desc2 (*.c)"}. Patterns are
// separated by ';'; "*.*" means every file, as it does for the applications, and becomes
// "*"; an empty pattern list matches every file. A last description without its pattern
// list is dropped.
QStringList NameFilters(const std::string& filter);

}  // namespace zavik
