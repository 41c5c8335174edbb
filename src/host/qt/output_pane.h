// The console's Output pane: a read-only view of what a profile image writes to its debug
// output port (0xE9). A tool window of the console (View > Output), which shows itself when
// the first output arrives; it follows the output on every tick.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <cstdint>

namespace zavik {

struct System;
class CommandTable;
class Emu;

class OutputPane : public QWidget {
  Q_OBJECT

 public:
  // Its command ("Output", View) goes into `table`.
  OutputPane(System& player, Emu& console, CommandTable& table);

  void ShowPane();
  // Reads the debug output again when it has grown.
  void Refresh();

  QPlainTextEdit& Text() { return text_; }

 private:
  System& player_;
  QPlainTextEdit text_;
  uint64_t shown_ = 0;  // bytes written when the text was last read
};

}  // namespace zavik
