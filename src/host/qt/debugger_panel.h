// The debugger panel of the console: the registers (the ones changed since the last stop
// marked), the disassembly around EIP with symbols (a click in its margin or F9 sets or
// clears a breakpoint; an address or symbol field shows other code), Continue (F5), Step
// into (F11), Step over (F10) and Run to cursor (Ctrl+F10) — the commands of the table, the
// same as the Run menu's, whose keys act wherever the focus is — a memory view of data memory (hex and
// CP932 text; go to an address, a symbol or a register; Watch sets a watchpoint on what
// the address field names, ADDR[:LEN], or on the first byte shown; bytes changed since the
// last stop marked; watched bytes marked, and a watchpoint's hit brought into view), the
// list of breakpoints of every kind (each can be switched off; Delete or Backspace removes
// the selected one, its context menu offers Remove, Remove all and Disable all), a field under it that
// adds one ("code ADDR", "watch ADDR[:LEN]", "api CODE", read as zavik-run's --debug
// prompt reads them), and the last 128 instruction addresses with their symbols and
// instructions, as "EIP?" lists them; beside the disassembly, the source view
// (source_view.h) of an image built with -g.
//
// What the panel refuses (a malformed entry, an unknown symbol) and what it set are said
// in its status line, after the player's state, until the next such message or until the
// guest goes on; a refused entry stays in its field to be mended.
//
// Every change it makes to the run or the breakpoints goes through the input entry, so a
// recording holds it. A tool window of the console, shown from View > Debugger
// (Ctrl+Shift+D), opened beside the console on the screen and keeping its place and size
// across runs. It reads the player a few times a second, between ticks, whether the guest
// runs or not; the current instruction's row stays in view, with rows around it.
#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/qt/source_view.h"

namespace zavik {

struct BreakEntry;
class CommandTable;
class RunControl;
struct System;
class Emu;

class DebuggerPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int DisassemblyRows = 24;

  DebuggerPanel(System& player, Emu& console, CommandTable& table);
  ~DebuggerPanel() override;

  // Shows the panel and brings it up to date.
  void ShowPanel();
  // Reads the player again (the timer does this while the panel is shown).
  void Refresh();
  // "Breakpoints: N" (and how many are off) for the console's status while the panel is
  // closed and breakpoints are set; empty otherwise.
  QString BreakpointMarker() const;

  // The parts, for the tests.
  QTableWidget& Registers() { return registers_; }
  // A profile image's x87 unit: ST0-ST7 (value, raw bits), FCW, FSW, FTW.
  QTableWidget& X87() { return x87_; }
  QTableWidget& Disassembly() { return disassembly_; }
  QPlainTextEdit& Memory() { return memory_; }
  QLineEdit& MemoryAddress() { return memoryAddress_; }
  QLineEdit& CodeAddress() { return codeAddress_; }
  QListWidget& Breakpoints() { return breakpoints_; }
  QListWidget& History() { return history_; }
  SourceView& Source() { return source_; }
  QLineEdit& BreakpointEntry() { return breakEntry_; }
  QPushButton& WatchButton() { return watchMemory_; }
  QLabel& Status() { return status_; }
  // The code address of a row of the disassembly.
  uint32_t RowAddress(int row) const { return row < static_cast<int>(rows_.size()) ? rows_[row] : 0; }

  void Continue();
  void StepInto();
  void StepOver();
  void RunToCursor();
  // Sets or clears the code breakpoint at the address of that disassembly row.
  void ToggleBreakpointAtRow(int row);
  // Shows data memory from the address, symbol or register written in the address field.
  void GoToMemory();
  // Shows the code from the address or symbol written in the code address field.
  void GoToCode();
  // Sets the breakpoint written in the breakpoint field, which is then emptied.
  void AddBreakpointFromEntry();
  // Sets a watchpoint on ADDR[:LEN] of the memory address field, or on the first byte
  // shown when the field is empty, and shows it.
  void WatchMemory();
  // Removes the selected breakpoint of the list; the next one is selected then.
  void RemoveSelectedBreakpoint();
  void RemoveAllBreakpoints();
  // Switches every breakpoint off: one command, the list's context menu "Disable all".
  void DisableAllBreakpoints();

 protected:
  // Delete and Backspace on the breakpoint list.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Forgets the last stop as the panel showed it, then sends the request.
  void Going(int verb, uint32_t address = 0);
  // Sends a change of the breakpoints.
  void SendBreak(int verb, int id, bool on = false, const BreakEntry* entry = nullptr);
  void AddCommands();
  // Beside the console, on its screen, unless a place was kept.
  void Place();
  void ButtonCaptions();
  void BuildLayout();
  void RefreshRegisters();
  void RefreshX87();
  void RefreshDisassembly();
  uint32_t ContextStart(uint32_t eip) const;
  void RefreshMemory();
  void RefreshBreakpoints();
  void RefreshHistory();
  void RefreshStatus();
  // The margin's marks of the rows shown.
  void RefreshMarks();
  // After the panel changed the breakpoints: the margin, the list and the watched bytes.
  void BreakpointsChanged();
  // Adds the entry, or points at the same one already set (switching it on).
  void Add(const BreakEntry& entry);
  // A message in the status line (see the header).
  void Note(const std::string& text);
  // The state at the last stop, to mark what changed since.
  void NoteStop();
  bool Paused() const;

  System& player_;
  Emu& console_;
  CommandTable& table_;
  bool placed_ = false;
  QTableWidget registers_;
  QTableWidget x87_;
  QTableWidget disassembly_;
  QPushButton continue_;
  QPushButton stepInto_;
  QPushButton stepOver_;
  QPushButton runToCursor_;
  QLineEdit codeAddress_;
  QLineEdit memoryAddress_;
  QPlainTextEdit memory_;
  QPushButton watchMemory_{"Watch"};
  QListWidget breakpoints_;
  QLineEdit breakEntry_;
  QAction removeBreak_{"Remove"};
  QAction removeAllBreaks_{"Remove all"};
  QAction disableAllBreaks_{"Disable all"};
  QListWidget history_;
  SourceView source_{player_};
  QLabel status_;
  QTimer timer_;

  std::vector<uint32_t> rows_;  // the disassembly's addresses
  uint32_t memoryStart_ = 0;
  std::optional<uint32_t> codeStart_;  // chosen by GoToCode until the next stop
  // At the last stop: the registers and the bytes of the memory view.
  std::array<uint32_t, 10> stopRegs_{};
  std::vector<uint8_t> stopBytes_;
  uint32_t stopBytesStart_ = 0;
  int32_t stopCount_ = -1;  // InstrCount at the last stop seen
  int32_t shownCount_ = -1;
  // The registers as the view shows them: a change that runs no instruction (gdb writes a
  // register, a signal is delivered while paused, the run goes back) is shown too.
  std::array<uint32_t, 10> shownRegs_{};
  bool shownPaused_ = false;
  uint64_t shownHit_ = 0;  // the hit serial last shown
  std::string note_;       // the status line's message
};

}  // namespace zavik
