// The saved fields of the console, in the order the state holds them.
#include "console/console.h"
#include "core/archive.h"

namespace zavik {

void Console::Serialize(Archive& ar) {
  for (int i = 0; i < ToggleCount; ++i) ar.Bool(ToggleCaptions[i], Check1[i]);
  ar.Text("caption", Caption, MaxSavedText);
}

}  // namespace zavik
