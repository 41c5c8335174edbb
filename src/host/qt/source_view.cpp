/*
 * Shows the source of the line EIP stands on and turns double clicks on that text into
 * breakpoints. Refresh looks EIP up in the debugger's source lines, ShowFile loads the text when
 * the file changes, and MarkLines paints the highlights last, because it resolves line numbers
 * against the loaded text. The breakpoints are kept in the player's debugger, so MarkLines
 * rebuilds its marks from that list each time.
 */
#include "host/qt/source_view.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QTextBlock>
#include <QVBoxLayout>
#include <fstream>
#include <sstream>

#include "console/system.h"
#include "core/cpu.h"
#include "debugger/breakpoints.h"
#include "session/run_control.h"

namespace zavik {

namespace {

// A source file longer than this is not shown.
constexpr std::streamoff MaxSourceBytes = std::streamoff{4} << 20;

// The file's text, or none when it cannot be read whole.
std::optional<std::string> ReadSource(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // A failed tellg gives -1, which ends here as none; a file of exactly 4 MiB (4194304 bytes)
  // still passes.
  if (size < 0 || size > MaxSourceBytes) return std::nullopt;
  in.seekg(0);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

SourceView::SourceView(System& player) : player_(player) {
  text_.setReadOnly(true);
  text_.setLineWrapMode(QPlainTextEdit::NoWrap);
  text_.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  viewport_ = text_.viewport();
  viewport_->installEventFilter(this);
  text_.setToolTip("Double click: set or clear a breakpoint on the line");
  connect(&stepLine_, &QPushButton::clicked, this, [this] { StepLine(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(&where_);
  layout->addWidget(&text_);
  layout->addWidget(&stepLine_);
  Refresh();
}

// The viewport belongs to text_, which is destroyed after this body, so it is still alive here and
// must not send events to a half-destroyed filter.
SourceView::~SourceView() { viewport_->removeEventFilter(this); }

void SourceView::ShowFile(const std::string& file) {
  // Stepping within one file keeps the text and its scroll position instead of reading the file at
  // each stop.
  if (file == file_) return;
  file_ = file;
  const auto text = ReadSource(file);
  text_.setPlainText(text ? QString::fromUtf8(text->data(), static_cast<int>(text->size()))
                          : QStringLiteral("(cannot read %1)").arg(QString::fromStdString(file)));
}

void SourceView::Refresh() {
  const SourceLines& lines = player_.dbg.lines;
  stepLine_.setEnabled(!lines.Empty());
  if (lines.Empty()) {
    where_.setText("No source lines: build with -g and keep the .elf beside the image");
    return;
  }
  const auto at = lines.At(player_.cpu.EIP);
  if (!at) {
    where_.setText(QStringLiteral("EIP %1: no source line").arg(player_.cpu.EIP, 8, 16, QLatin1Char('0')));
    MarkLines(0);
    return;
  }
  ShowFile(at->file);
  where_.setText(QString::fromStdString(lines.Describe(player_.cpu.EIP)));
  MarkLines(at->line);
}

// The current line highlighted, the lines with a code breakpoint marked.
void SourceView::MarkLines(int current) {
  current_ = current;
  QList<QTextEdit::ExtraSelection> marks;
  auto mark = [&](int line, const QColor& colour) {
    QTextBlock block = text_.document()->findBlockByNumber(line - 1);
    if (!block.isValid()) return;
    QTextEdit::ExtraSelection s;
    s.cursor = QTextCursor(block);
    s.format.setBackground(colour);
    s.format.setProperty(QTextFormat::FullWidthSelection, true);
    marks.append(s);
  };
  for (const Breakpoint& b : player_.dbg.List()) {
    if (b.kind != BreakKind::Code || !b.enabled || b.oneShot) continue;
    if (const auto at = player_.dbg.lines.At(b.address); at && at->file == file_) mark(at->line, QColor(255, 200, 200));
  }
  if (current > 0) {
    mark(current, QColor(255, 255, 160));
    text_.setTextCursor(QTextCursor(text_.document()->findBlockByNumber(current - 1)));
    text_.ensureCursorVisible();
  }
  text_.setExtraSelections(marks);
}

// The addresses of a line are switched together: with a breakpoint at one of two, a double click
// clears both and the next sets both. One-shot breakpoints do not count as set.
void SourceView::ToggleBreakpointAtLine(int line) {
  if (file_.empty()) return;
  const std::vector<uint32_t> at = player_.dbg.lines.AddressesOf(file_, line);
  if (at.empty()) return;
  // Set where none is, else clear them all.
  bool any = false;
  for (const uint32_t a : at)
    if (const Breakpoint* b = player_.dbg.CodeBreakAt(a); b && !b->oneShot) any = true;
  const Breakpoints::ArmOnce once(player_.dbg);
  for (const uint32_t a : at) {
    if (any) {
      while (const Breakpoint* b = player_.dbg.CodeBreakAt(a)) player_.dbg.Remove(b->id);
    } else {
      player_.dbg.AddCode(a);
    }
  }
  MarkLines(current_);
}

// Does nothing once the player has ended or while it runs. Where EIP has no source line there is
// no range to leave, so it steps a single instruction.
void SourceView::StepLine() {
  if (player_.Ended() || player_.run.Running()) return;
  const auto range = player_.dbg.lines.LineRange(player_.cpu.EIP);
  player_.dbg.ForgetHit();
  if (range) {
    player_.run.StepOutOf(range->begin, range->end);
  } else {
    player_.run.StepInstruction();
  }
}

bool SourceView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport_ && event->type() == QEvent::MouseButtonDblClick) {
    // The event's position is in viewport coordinates, as cursorForPosition expects; returning
    // true keeps the text widget from selecting a word.
    const auto* e = static_cast<QMouseEvent*>(event);
    ToggleBreakpointAtLine(text_.cursorForPosition(e->position().toPoint()).blockNumber() + 1);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zavik
