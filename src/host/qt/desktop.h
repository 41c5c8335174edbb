// One run of the desktop player: the console form, the host attached to the player, the
// table of commands and the parts that add to it, the event loop.
#pragma once

#include <QTimer>

#include "host/qt/command_table.h"
#include "host/qt/debugger_panel.h"
#include "host/qt/desktop_commands.h"
#include "host/qt/emu.h"
#include "host/qt/gdb_link.h"
#include "host/qt/output_pane.h"
#include "host/qt/pace.h"
#include "host/qt/qt_host.h"
#include "host/qt/snapshot_menu.h"
#include "host/qt/toast.h"

namespace zavik {

class Player;

class Desktop {
 public:
  // The host must be the player's host; both outlive the desktop.
  Desktop(QtHost& host, Player& player);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Runs the player's start-up and starts its timers; false when the program ended
  // during start-up.
  bool Start();
  // Start, then the event loop until the program ends; returns the exit status (0 after
  // the orderly shutdown, 1 after ending at once).
  int Run();

  Emu& Console() { return emu_; }
  CommandTable& Table() { return table_; }
  DesktopCommands& Commands() { return commands_; }
  DebuggerPanel& Debugger() { return debugger_; }
  SnapshotCommands& Snapshots() { return snapshots_; }
  Pace& Speed() { return pace_; }
  Toast& Messages() { return toast_; }
  OutputPane& Output() { return output_; }
  // --gdb PORT: the stub listens from the start-up on, the guest stopped before its first
  // instruction until gdb comes.
  void ListenForGdbAtStart(int port) { gdbPort_ = port; }
  GdbLink& Gdb() { return gdb_; }

 private:
  // The console's status line: why the guest is paused, the speed.
  void ShowStatus();

  QtHost& host_;
  Player& player_;
  Emu emu_;
  CommandTable table_;  // a child of the console, gone before it
  Toast toast_;
  Pace pace_;
  DesktopCommands commands_;
  DebuggerPanel debugger_;  // a tool window of the console (View > Debugger)
  OutputPane output_;       // a profile image's debug output (View > Output)
  SnapshotCommands snapshots_;
  QTimer status_;
  GdbLink gdb_;
  int gdbPort_ = -1;

  // Run > Wait for debugger…: asks for the port and listens there.
  void AskToWaitForDebugger();
};

}  // namespace zavik
