/*
 * Carries out clicks on the console's toggles, and the reset. A click's new state is stored first,
 * then its effect runs; the reset, listing and clear toggles switch themselves off again, like
 * push buttons.
 */
#include "session/console_actions.h"

#include "console/console.h"
#include "console/format.h"
#include "console/system.h"
#include "display/commands.h"
#include "session/run_control.h"
#include "shell/ending.h"
#include "shell/shell.h"

namespace zavik {

void ToggleAction(System& p, int index, bool on) {
  p.run.SetToggle(index, on);
  switch (index) {
    case TReset:
      // Has to come before the throw, which leaves the function at once.
      p.con.Set(TReset, false);
      // The reload runs at the outermost entry, after a running tick has unwound.
      throw ResetRequest{};
    case TEipList:
      if (on) {
        p.con.Log.Prepend(EipListing(p));
        p.con.Set(TEipList, false);
      }
      break;
    case TCls:
      p.con.Log.Clear();
      p.con.Set(TCls, false);
      break;
    default:
      break;
  }
}

void ResetAction(System& p) {
  CloseAllWindows(p);
  Startup(p);
  p.run.Continue();
}

}  // namespace zavik
