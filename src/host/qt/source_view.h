// The source view of the debugger panel: for an image whose .elf with DWARF lies beside
// it, the source file of the line EIP stands on, that line marked; a double click on a
// line sets or clears a breakpoint on it (at every address where the line begins), and
// Step line runs until EIP leaves the line (into a call it stops at the call's first
// line). Without source lines it says so.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <string>

namespace zavik {

struct System;

class SourceView : public QWidget {
  Q_OBJECT

 public:
  explicit SourceView(System& player);
  ~SourceView() override;
  // Shows the line EIP stands on (the panel calls it at each stop).
  void Refresh();
  // Sets or clears the breakpoints of `line` (from 1) of the file shown.
  void ToggleBreakpointAtLine(int line);
  void StepLine();

  // The parts, for the tests.
  QPlainTextEdit& Text() { return text_; }
  QLabel& Where() { return where_; }
  const std::string& File() const { return file_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowFile(const std::string& file);
  void MarkLines(int current);

  System& player_;
  QLabel where_;
  QPlainTextEdit text_;
  QPushButton stepLine_{"Step line"};
  QObject* viewport_ = nullptr;  // the text's viewport, whose double clicks are watched
  std::string file_;  // the file shown ("" for none)
  int current_ = 0;
};

}  // namespace zavik
