/*
 * Copies the player's debug output into a read-only text view. Each timeout of the console's
 * Timer1 runs Refresh, which compares the written count with shown_ and replaces the whole text
 * only when they differ. ShowPane refreshes first, so the pane opens up to date.
 */
#include "host/qt/output_pane.h"

#include <QAction>
#include <QFontDatabase>
#include <QScrollBar>
#include <QVBoxLayout>

#include "console/console.h"
#include "console/system.h"
#include "host/qt/command_table.h"
#include "host/qt/emu.h"

namespace zavik {

OutputPane::OutputPane(System& player, Emu& console, CommandTable& table) : QWidget(&console, Qt::Tool), player_(player) {
  setWindowTitle("Output");
  text_.setReadOnly(true);
  text_.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text_.setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(&text_);
  resize(480, 240);
  table.Add({.id = "Output", .caption = "Output",
             .tooltip = tr("Show what the program writes to its debug output (port 0xE9)"), .group = "View",
             .run = [this] { ShowPane(); }});
  connect(&console.Timer1(), &QTimer::timeout, this, [this] { Refresh(); });
}

void OutputPane::ShowPane() {
  Refresh();
  show();
  raise();
}

void OutputPane::Refresh() {
  const DebugOutput& output = player_.con.Output;
  if (output.Written() == shown_) return;
  // Taken before shown_ changes: only the step away from 0 shows the pane by itself, and later
  // output leaves a closed pane closed.
  const bool first = shown_ == 0;
  shown_ = output.Written();
  text_.setPlainText(QString::fromUtf8(output.Text().data(), static_cast<qsizetype>(output.Text().size())));
  // setPlainText puts the view back at the top, so the newest line is scrolled to again.
  text_.verticalScrollBar()->setValue(text_.verticalScrollBar()->maximum());
  if (first && !isVisible()) show();
}

}  // namespace zavik
