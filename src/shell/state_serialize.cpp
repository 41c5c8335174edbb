// The saved fields of the shell, in the order the state holds them.
#include "core/archive.h"
#include "shell/state.h"

namespace zavik {

void Shell::Serialize(Archive& ar) {
  ar.Bool("image_restored", ImageRestored);
  ar.Text("image_path", ImagePath, MaxSavedText);
}

}  // namespace zavik
