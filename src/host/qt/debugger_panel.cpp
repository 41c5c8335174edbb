/*
 * Draws the state of a running guest in a set of Qt tables and lists, and turns clicks, keys and
 * typed entries into debug requests. Data comes in by polling: a timer calls Refresh, which
 * compares the player's instruction count, pause state and registers with those last shown and
 * rereads the views only when one differs. NoteStop then takes a snapshot, against which the next
 * reread marks changed registers and bytes. Requests go out through Going for the run and
 * SendBreak for breakpoints, and both drop them once the player has ended. The views share rows_,
 * memoryStart_ and codeStart_, so the code that moves a view sets these first and refreshes
 * afterwards.
 */
#include "host/qt/debugger_panel.h"

#include <QBrush>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <span>

#include "console/format.h"
#include "console/system.h"
#include "core/cpu.h"
#include "core/disasm.h"
#include "core/fpu/describe.h"
#include "core/fpu/environment.h"
#include "core/machine.h"
#include "debugger/break_entry.h"
#include "debugger/operand_symbols.h"
#include "display/text_codec.h"
#include "host/qt/command_table.h"
#include "host/qt/emu.h"
#include "host/qt/settings.h"
#include "session/input.h"
#include "session/run_control.h"

namespace zavik {

namespace {

constexpr int MemoryRows = 16;
// Must stay a power of two: Refresh masks a hit's address with MemoryColumns - 1 to find the start
// of its row, so 0x1237 gives 0x1230.
constexpr int MemoryColumns = 16;
constexpr int RefreshMs = 200;
// The rows of the register view: the eight general registers, then EIP and EFLAGS.
std::string RegisterRowName(int row) { return row < 8 ? UpperName(Reg32Names[row]) : row == 8 ? "EIP" : "EFLAGS"; }
// Used for changed registers and also for the breakpoint marks in the disassembly's margin.
const QColor ChangedColour(200, 0, 0);
// The rows of the x87 view: ST0-ST7, then the control, status and tag words.
constexpr int X87Rows = 11;
// The order of Words must match the words array in RefreshX87, which fills rows 8 to 10 by
// position: row 9 is Words[1], "FSW".
std::string X87RowName(int row) {
  static const char* const Words[3] = {"FCW", "FSW", "FTW"};
  return row < 8 ? "ST" + std::to_string(row) : Words[row - 8];
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The slots follow RegisterRowName: 0 to 7 the general registers, 8 EIP, 9 EFLAGS. The array is
// compared as a whole in Refresh and slot by slot in RefreshRegisters, so a new register needs a
// new size here, in the header's arrays and in the row counts.
std::array<uint32_t, 10> RegisterValues(const System& p) {
  std::array<uint32_t, 10> v{};
  for (int r = 0; r < 8; ++r) v[r] = static_cast<uint32_t>(p.cpu.Regs[r]);
  v[8] = p.cpu.EIP;
  v[9] = p.cpu.EFLAGS;
  return v;
}

// A view that owns nothing: it points into the guest's code memory and is made afresh for each
// call to the disassembler.
std::span<const uint8_t> Code(const System& p) { return {p.cpu.CodeMemory.data(), p.cpu.CodeMemory.size}; }

// The CP932 text of a row of bytes: a pair where a lead byte starts one, '.' for what is
// not printable.
QString Cp932Text(const uint8_t* bytes, int count) {
  QString text;
  for (int i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    // A lead byte in the last column has no partner within this row, so it falls through to the
    // single-byte path below. The same happens to a pair that decodes to 0, and its second byte is
    // then read on its own.
    if (lead && i + 1 < count) {
      const char32_t c = DecodeCp932Pair(b, bytes[i + 1]);
      if (c != 0) {
        text += QString::fromUcs4(&c, 1);
        // The pair has used two bytes: this step skips the second, and the loop's own ++i moves
        // past the first.
        ++i;
        continue;
      }
    }
    const char32_t c = DecodeCp932Byte(b);
    text += (b >= 0x20 && b != 0x7F && c != 0) ? QString::fromUcs4(&c, 1) : QString(".");
  }
  return text;
}

}  // namespace

DebuggerPanel::DebuggerPanel(System& player, Emu& console, CommandTable& table)
    : QWidget(&console, Qt::Tool), player_(player), console_(console), table_(table) {
  setObjectName("DebuggerPanel");
  setWindowTitle("Debugger");
  // The table items made here are written by the refresh methods without a null check, so the
  // layout has to be built before anything can refresh.
  BuildLayout();
  connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
  // Registered before ButtonCaptions, which looks up "RunToCursor" in the table for its key and
  // tooltip.
  AddCommands();
  ButtonCaptions();
  // The table holds a single handler, so the one already there is kept and called first; assigning
  // without it would silence whoever listened before.
  const auto before = table_.onKeysChanged;
  table_.onKeysChanged = [this, before] {
    if (before) before();
    ButtonCaptions();
  };
}

DebuggerPanel::~DebuggerPanel() {
  // A panel that was never opened has no place of its own, and saving its default geometry would
  // overwrite the one kept from an earlier run.
  if (placed_) DesktopSettings().SetWindowGeometry("debugger", geometry());
}

void DebuggerPanel::AddCommands() {
  const QString g = "Debugger";
  table_.Add({.id = "RunToCursor", .caption = tr("Run to &cursor"), .key = QKeySequence(Qt::CTRL | Qt::Key_F10),
              .tooltip = tr("Run on until the instruction of the debugger's selected row"), .group = g,
              .run = [this] { RunToCursor(); }, .enabled = [this] { return !player_.Ended(); }});
  // This command has no enabled test. With no row selected currentRow() is -1, which
  // ToggleBreakpointAtRow ignores, and SendBreak drops the request after the player has ended.
  table_.Add({.id = "ToggleBreakpoint", .caption = tr("Toggle &breakpoint"), .key = QKeySequence(Qt::Key_F9),
              .tooltip = tr("Set or clear the breakpoint at the debugger's selected row"), .group = g,
              .run = [this] { ToggleBreakpointAtRow(disassembly_.currentRow()); }});
  table_.Add({.id = "DisableAllBreakpoints", .caption = tr("Disable &all breakpoints"),
              .tooltip = tr("Switch every breakpoint and watchpoint off; they stay in the list"), .group = g,
              .run = [this] { DisableAllBreakpoints(); }, .enabled = [this] { return !player_.Ended(); }});
  table_.Add({.id = "Debugger", .caption = tr("&Debugger"), .key = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
              .tooltip = tr("Registers, code, memory and breakpoints of the guest"), .group = "View",
              .run = [this] { ShowPanel(); }});
}

// Runs at construction, when keys change and on each Refresh of the visible panel. The last of
// these makes the first button follow the run state, reading "Pause" while the guest runs and
// "Continue" while it is paused.
void DebuggerPanel::ButtonCaptions() {
  const struct {
    QPushButton* button;
    const char* id;
    QString text;
  } buttons[] = {{&continue_, "Pause", tr("Continue")},
                 {&stepInto_, "Step", tr("Step into")},
                 {&stepOver_, "StepOver", tr("Step over")},
                 {&runToCursor_, "RunToCursor", tr("Run to cursor")}};
  for (const auto& b : buttons) {
    const QString id = QString::fromLatin1(b.id);
    QString text = b.text;
    if (b.button == &continue_ && player_.run.Running()) text = tr("Pause");
    b.button->setText(table_.WithKey(id, text));
    // An id the table does not know leaves the button's tooltip as it was.
    if (const QAction* action = table_.Find(id)) b.button->setToolTip(action->toolTip());
  }
}

void DebuggerPanel::BuildLayout() {
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  registers_.setColumnCount(2);
  registers_.setRowCount(10);
  registers_.horizontalHeader()->hide();
  registers_.verticalHeader()->hide();
  registers_.setEditTriggers(QAbstractItemView::NoEditTriggers);
  registers_.setFont(fixed);
  // Both columns get their items once, here; RefreshRegisters only changes the text, colour and
  // font of column 1.
  for (int r = 0; r < 10; ++r) {
    registers_.setItem(r, 0, new QTableWidgetItem(Q(RegisterRowName(r))));
    registers_.setItem(r, 1, new QTableWidgetItem());
  }
  registers_.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  registers_.setColumnWidth(0, 70);
  registers_.setColumnWidth(1, 90);
  registers_.setMinimumWidth(180);
  x87_.setColumnCount(3);
  x87_.setRowCount(X87Rows);
  x87_.horizontalHeader()->hide();
  x87_.verticalHeader()->hide();
  x87_.setEditTriggers(QAbstractItemView::NoEditTriggers);
  x87_.setFont(fixed);
  for (int r = 0; r < X87Rows; ++r)
    for (int c = 0; c < 3; ++c) x87_.setItem(r, c, new QTableWidgetItem(c == 0 ? Q(X87RowName(r)) : QString()));
  // Hidden until RefreshX87 meets a profile other than Legacy.
  x87_.setVisible(false);

  disassembly_.setColumnCount(4);
  disassembly_.setHorizontalHeaderLabels({"", "address", "bytes", "instruction"});
  disassembly_.verticalHeader()->hide();
  disassembly_.setEditTriggers(QAbstractItemView::NoEditTriggers);
  disassembly_.setSelectionBehavior(QAbstractItemView::SelectRows);
  disassembly_.setSelectionMode(QAbstractItemView::SingleSelection);
  disassembly_.setFont(fixed);
  disassembly_.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  disassembly_.setColumnWidth(0, 24);
  disassembly_.setColumnWidth(1, 200);
  disassembly_.setColumnWidth(2, 150);
  disassembly_.horizontalHeader()->setStretchLastSection(true);
  // Only the margin, column 0, toggles a breakpoint; a click elsewhere just selects the row for F9
  // and Run to cursor.
  connect(&disassembly_, &QTableWidget::cellClicked, this, [this](int row, int column) {
    if (column == 0) ToggleBreakpointAtRow(row);
  });

  // The buttons are the commands of the table: the same as their keys and the Run menu.
  const std::pair<QPushButton*, const char*> commands[] = {
      {&continue_, "Pause"}, {&stepInto_, "Step"}, {&stepOver_, "StepOver"}, {&runToCursor_, "RunToCursor"}};
  for (const auto& [button, id] : commands) {
    button->setObjectName(QString::fromLatin1(id) + "Button");
    // Without focus of their own the buttons leave it where it was, so a click does not take it
    // from an address field or the list.
    button->setFocusPolicy(Qt::NoFocus);
    // The action is looked up at each click. Triggering a disabled QAction does nothing, so the
    // button obeys the command's enabled state without a test here.
    connect(button, &QPushButton::clicked, this, [this, id = QString::fromLatin1(id)] {
      if (QAction* action = table_.Find(id)) action->trigger();
    });
  }

  memoryAddress_.setPlaceholderText("address, symbol or register (:LEN to watch)");
  connect(&memoryAddress_, &QLineEdit::returnPressed, this, [this] { GoToMemory(); });
  watchMemory_.setToolTip("Watch ADDR[:LEN] of the address field (LEN 1 by default), or the first byte shown");
  connect(&watchMemory_, &QPushButton::clicked, this, [this] { WatchMemory(); });
  memory_.setReadOnly(true);
  memory_.setFont(fixed);
  memory_.setLineWrapMode(QPlainTextEdit::NoWrap);

  // Reached when the user ticks or clears a box, since RefreshBreakpoints blocks the signals of
  // its own edits. The list is not refreshed here because the box already shows the new state. If
  // the player has ended the request is dropped, and the next RefreshBreakpoints sets the box
  // back.
  connect(&breakpoints_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int id = item->data(Qt::UserRole).toInt();
    SendBreak(static_cast<int>(DebugVerb::BreakEnable), id, item->checkState() == Qt::Checked);
    RefreshMarks();
    RefreshMemory();
  });
  // Lets eventFilter see the list's key presses first, which saves a subclass of QListWidget just
  // for Delete and Backspace.
  breakpoints_.installEventFilter(this);
  breakpoints_.setContextMenuPolicy(Qt::ActionsContextMenu);
  breakpoints_.addAction(&removeBreak_);
  breakpoints_.addAction(&removeAllBreaks_);
  breakpoints_.addAction(&disableAllBreaks_);
  connect(&disableAllBreaks_, &QAction::triggered, this, [this] { DisableAllBreakpoints(); });
  connect(&removeBreak_, &QAction::triggered, this, [this] { RemoveSelectedBreakpoint(); });
  connect(&removeAllBreaks_, &QAction::triggered, this, [this] { RemoveAllBreakpoints(); });
  connect(&breakpoints_, &QListWidget::itemSelectionChanged, this,
          [this] { removeBreak_.setEnabled(!breakpoints_.selectedItems().isEmpty()); });
  // Nothing is selected or listed yet; the selection signal and RefreshBreakpoints switch these on
  // later.
  removeBreak_.setEnabled(false);
  removeAllBreaks_.setEnabled(false);
  breakEntry_.setPlaceholderText("Add: code ADDR|SYMBOL, watch ADDR|SYMBOL[:LEN] or api CODE");
  connect(&breakEntry_, &QLineEdit::returnPressed, this, [this] { AddBreakpointFromEntry(); });
  history_.setFont(fixed);

  codeAddress_.setPlaceholderText("code address or symbol");
  connect(&codeAddress_, &QLineEdit::returnPressed, this, [this] { GoToCode(); });
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {&continue_, &stepInto_, &stepOver_, &runToCursor_}) buttons->addWidget(b);
  buttons->addWidget(&codeAddress_);
  auto* code = new QVBoxLayout;
  code->addLayout(buttons);
  code->addWidget(&disassembly_);
  code->addWidget(&status_);
  auto* top = new QHBoxLayout;
  auto* registerViews = new QVBoxLayout;
  registerViews->addWidget(&registers_);
  registerViews->addWidget(&x87_);
  top->addLayout(registerViews);
  top->addLayout(code, 1);
  top->addWidget(&source_, 1);
  // The source view shrinks with the window (its lines scroll) instead of widening it.
  source_.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* memory = new QVBoxLayout;
  memory->addWidget(new QLabel("Memory"));
  auto* memoryGo = new QHBoxLayout;
  memoryGo->addWidget(&memoryAddress_);
  memoryGo->addWidget(&watchMemory_);
  memory->addLayout(memoryGo);
  memory->addWidget(&memory_);
  auto* lists = new QVBoxLayout;
  lists->addWidget(new QLabel("Breakpoints"));
  lists->addWidget(&breakpoints_);
  lists->addWidget(&breakEntry_);
  lists->addWidget(new QLabel("Last 128 instructions"));
  lists->addWidget(&history_);
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(memory, 2);
  bottom->addLayout(lists, 1);
  // Small screens get a smaller window: the views shrink and scroll.
  for (QWidget* view : std::initializer_list<QWidget*>{&registers_, &disassembly_, &memory_, &breakpoints_, &history_})
    view->setMinimumHeight(48);
  // Installing this layout makes the panel the parent of the widgets in it. The views are members,
  // destroyed before the QWidget base, and a destroyed child leaves its parent's list, so Qt does
  // not delete them a second time. The labels and layouts made with new are left for Qt to delete.
  auto* all = new QVBoxLayout(this);
  all->addLayout(top, 3);
  all->addLayout(bottom, 2);
  resize(900, 700);
}

void DebuggerPanel::Place() {
  if (placed_) return;
  // Set before the screen is looked up, so the placing is tried once and later openings leave the
  // window where the user put it.
  placed_ = true;
  const QScreen* screen = console_.screen() ? console_.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  // A kept geometry counts only if it still touches the usable screen area, and is clipped to it:
  // 900 wide from x = -100 on a screen starting at 0 becomes 800 wide from 0. If the screen it was
  // on is gone, the panel is placed anew.
  if (const auto kept = DesktopSettings().WindowGeometry("debugger"); kept && room.intersects(*kept)) {
    setGeometry(kept->intersected(room));
    return;
  }
  // Beside the console where there is room, else over it; never larger than the screen.
  // The window manager's frame is not known before the first show: room is left for one.
  constexpr int Frame = 16;
  constexpr int Title = 40;
  // Leaves 32 pixels of width and 120 of height free: in a usable area of 1366 by 728 the window
  // becomes 900 by 608.
  const QSize size = QSize(900, 700).boundedTo(room.size() - QSize(2 * Frame, 3 * Title));
  resize(size);
  const QRect c = console_.frameGeometry();
  // Tries the right side, then the left, then the screen's right edge over the console. For a room
  // from 0 to 1919, a size of 900 and a console from 600 to 1399: 1415 does not fit on the right,
  // 600 - 16 - 900 = -316 is off the left, so x becomes 1920 - 16 - 900 = 1004.
  int x = c.right() + Frame;
  if (x + size.width() + Frame > room.right()) x = c.left() - Frame - size.width();
  if (x < room.left() + Frame) x = room.right() + 1 - Frame - size.width();
  // std::clamp needs its upper bound to be no less than its lower one; the inner std::max ensures
  // that on a screen too short for the window.
  const int y = std::clamp(c.top() + Title, room.top() + Title, std::max(room.top() + Title, room.bottom() + 1 - Frame - size.height()));
  move(std::max(room.left() + Frame / 2, x), y);
}

void DebuggerPanel::ShowPanel() {
  // Placed before show() so that the window first appears where it belongs. Refresh has to come
  // after show(), because on a hidden panel it stops the timer and returns.
  Place();
  show();
  raise();
  activateWindow();
  timer_.start(RefreshMs);
  Refresh();
}

bool DebuggerPanel::Paused() const { return !player_.run.Running(); }

void DebuggerPanel::NoteStop() {
  stopRegs_ = RegisterValues(player_);
  stopCount_ = player_.cpu.InstrCount;
  // The start address is kept with the bytes: RefreshMemory compares them only while the view
  // still begins there.
  stopBytesStart_ = memoryStart_;
  stopBytes_.clear();
  for (uint32_t i = 0; i < MemoryRows * MemoryColumns; ++i) {
    // Added in 64 bits, so a view near the top of the address range does not wrap round to low
    // memory: 0xFFFFFFF8 + 16 stays beyond the end. Addresses past data memory are stored as 0,
    // which keeps the index equal to the offset from the start.
    const uint64_t at = uint64_t{memoryStart_} + i;
    stopBytes_.push_back(at < player_.cpu.DataMemory.size ? player_.cpu.DataMemory.data()[at] : 0);
  }
}

void DebuggerPanel::Refresh() {
  // A closed panel costs nothing: the first tick after hiding stops the timer, and ShowPanel
  // starts it again.
  if (!isVisible()) {
    timer_.stop();
    return;
  }
  const bool paused = Paused();
  ButtonCaptions();
  // Read again whenever the guest moved on (a few times a second while it runs).
  if (player_.cpu.InstrCount != shownCount_ || paused != shownPaused_ || RegisterValues(player_) != shownRegs_) {
    // Code chosen with GoToCode stays in view until an instruction has run; a register written
    // while paused does not move it.
    if (player_.cpu.InstrCount != shownCount_) codeStart_.reset();
    // A watchpoint's hit brings the bytes it names into view.
    if (const auto& hit = player_.dbg.LastHit(); hit && hit->kind == BreakKind::Watch && player_.dbg.HitSerial() != shownHit_)
      memoryStart_ = hit->writeAddress & ~uint32_t{MemoryColumns - 1};
    // Recorded for hits of every kind, so one hit moves the memory view at most once and the user
    // can then look elsewhere without being pulled back.
    shownHit_ = player_.dbg.HitSerial();
    RefreshRegisters();
    RefreshDisassembly();
    RefreshMemory();
    RefreshHistory();
    source_.Refresh();
    // Must follow the views: they mark differences from the previous snapshot, and taking the new
    // one first would leave nothing to mark.
    NoteStop();
  }
  // Outside the test above, because breakpoints can be changed without the guest running an
  // instruction.
  RefreshBreakpoints();
  shownCount_ = player_.cpu.InstrCount;
  shownPaused_ = paused;
  shownRegs_ = RegisterValues(player_);
  RefreshStatus();
}

void DebuggerPanel::RefreshStatus() {
  const bool paused = Paused();
  const auto& hit = player_.dbg.LastHit();
  // The last hit is added only while paused; during a run the line says just "running" and the
  // message, if there is one.
  std::string status = paused ? "paused at " + Hex(player_.cpu.EIP, 8) : "running";
  if (paused && hit) status += "; last hit: " + std::string(BreakKindName(hit->kind)) + " at " + Hex(hit->address, 8) +
                               (hit->where.empty() ? "" : " " + hit->where);
  if (!note_.empty()) status += " \u2014 " + note_;
  status_.setText(Q(status));
}

void DebuggerPanel::Note(const std::string& text) {
  note_ = text;
  RefreshStatus();
}

void DebuggerPanel::RefreshRegisters() {
  RefreshX87();
  const auto now = RegisterValues(player_);
  for (int r = 0; r < 10; ++r) {
    auto* item = registers_.item(r, 1);
    item->setText(Q(Hex(now[r], 8)));
    // stopCount_ is -1 until the first NoteStop, so on the first showing no register is marked
    // against the zeroed array.
    const bool changed = stopCount_ >= 0 && now[r] != stopRegs_[r];
    // The plain brush and weight are set as well, to take the mark off a register that has not
    // changed since.
    item->setForeground(changed ? QBrush(ChangedColour) : QBrush());
    QFont f = item->font();
    f.setBold(changed);
    item->setFont(f);
  }
}

// Without a symbol: the instructions that ran last are real instruction starts; the earliest
// of them, a few instructions before `eip`, from which the code leads to `eip` itself.
uint32_t DebuggerPanel::ContextStart(uint32_t eip) const {
  constexpr uint32_t Reach = 48;
  constexpr int Before = 6;
  const Machine& m = player_.cpu;
  uint32_t best = eip;
  int bestCount = 0;
  for (uint32_t start : m.EipTrace) {
    // The first test also guards the unsigned subtraction, which would wrap for a start beyond
    // eip.
    if (start >= eip || eip - start > Reach) continue;
    uint32_t walk = start;
    int count = 0;
    while (walk < eip && count <= Before) {
      // A step of at least one byte makes the walk move on even if the decoder reports a length of
      // 0.
      walk += std::max<uint32_t>(1, Disassemble(Code(player_), walk, player_.cpu.profile).length);
      ++count;
    }
    // A walk that steps over eip is out of phase with the code and is rejected. For eip 0x1010, a
    // start at 0x1008 with instructions of 5 and 3 bytes arrives exactly and counts 2, while one
    // at 0x100C with 5 bytes lands on 0x1011. The count can leave the loop as 7, hence the second
    // test. The most instructions win, and with no match the result is eip itself.
    if (walk == eip && count <= Before && count > bestCount) {
      best = start;
      bestCount = count;
    }
  }
  return best;
}

// The x87 view, shown for a profile image only: ST(i) as a value and as its 80 bits (the
// tag for an empty one), then the control, status and tag words.
void DebuggerPanel::RefreshX87() {
  const bool profiled = player_.cpu.profile != Profile::Legacy;
  x87_.setVisible(profiled);
  if (!profiled) return;
  const fpu::FpuState& f = player_.cpu.Fpu;
  for (int i = 0; i < 8; ++i) {
    // Only the value column says "empty"; the raw bits left in the register are still shown beside
    // it.
    x87_.item(i, 1)->setText(f.Empty(i) ? QString("empty") : Q(fpu::ValueText(f.St(i))));
    x87_.item(i, 2)->setText(Q(fpu::RawHex(f.St(i))));
  }
  // In the row order of X87RowName. The tag word is computed from the unit's state by StoredTags,
  // not read from a field as the other two are.
  const uint16_t words[3] = {f.control, f.status, fpu::StoredTags(f)};
  for (int w = 0; w < 3; ++w) x87_.item(8 + w, 1)->setText(Q(Hex(words[w], 4)));
}

void DebuggerPanel::RefreshDisassembly() {
  // From the nearest symbol before EIP when it is close, else from EIP, so that the rows
  // above EIP are real instruction starts.
  uint32_t at = codeStart_.value_or(player_.cpu.EIP);
  // A start chosen with GoToCode is shown as it is. Otherwise the walk begins at the symbol if it
  // lies less than 64 bytes back, and failing that ContextStart looks for a start in the trace.
  if (const Symbol* s = player_.dbg.symbols.Containing(at); !codeStart_ && s && at - s->address < 64) {
    uint32_t walk = s->address;
    std::vector<uint32_t> starts;
    while (walk < at) {
      starts.push_back(walk);
      walk += Disassemble(Code(player_), walk, player_.cpu.profile).length;
    }
    // Keeps at most six instructions above EIP: with ten starts the view begins at starts[4], and
    // 4 to 9 come before EIP. If the walk stepped over EIP, or EIP is the symbol itself, the view
    // begins at EIP.
    if (walk == at && !starts.empty()) at = starts[starts.size() > 6 ? starts.size() - 6 : 0];
  } else if (!codeStart_) {
    at = ContextStart(at);
  }
  // Stays -1 when EIP is not among the rows, as after GoToCode to a distant address; selection and
  // scrolling are then left alone.
  int current = -1;
  rows_.clear();
  disassembly_.setRowCount(DisassemblyRows);
  for (int row = 0; row < DisassemblyRows; ++row) {
    // Qualified because the member function Disassembly() hides the type's name inside this class.
    const zavik::Disassembly d = Disassemble(Code(player_), at, player_.cpu.profile);
    rows_.push_back(at);
    const std::string where = player_.dbg.symbols.Describe(at);
    std::string text = d.text;
    // A branch or call target is named by its symbol; an instruction without one gets the data
    // symbols found in its operand text.
    if (d.target) {
      const std::string to = player_.dbg.symbols.Describe(*d.target);
      if (!to.empty()) text += "  ; " + to;
    } else if (const std::string data = OperandSymbols(d.text, player_.dbg.symbols); !data.empty()) {
      text += "  ; " + data;
    }
    const QString cells[4] = {"", Q(Hex(at, 8) + (where.empty() ? "" : " " + where)),
                              Q(d.BytesText()), Q(text)};
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c == 0) item->setForeground(QBrush(ChangedColour));
      if (at == player_.cpu.EIP) item->setBackground(QBrush(QColor(255, 255, 160)));
      disassembly_.setItem(row, c, item);
    }
    if (at == player_.cpu.EIP) current = row;
    at += d.length;
  }
  // Needs both rows_ and the new margin items, so it comes after the loop.
  RefreshMarks();
  // The current row in view with rows around it; paused, it is the row F9 and Run to
  // cursor act on until another is chosen.
  if (current >= 0) {
    // While the guest runs the selection is not moved, so a row picked as the target of Run to
    // cursor is not taken away by each refresh.
    if (Paused()) disassembly_.setCurrentCell(current, 1);
    disassembly_.scrollToItem(disassembly_.item(current, 1), QAbstractItemView::PositionAtCenter);
  }
}

void DebuggerPanel::RefreshMarks() {
  for (int row = 0; row < static_cast<int>(rows_.size()); ++row)
    if (QTableWidgetItem* mark = disassembly_.item(row, 0))
      mark->setText(player_.dbg.CodeBreakAt(rows_[row]) != nullptr ? "\u25CF" : "");
}

void DebuggerPanel::RefreshMemory() {
  const auto& data = player_.cpu.DataMemory;
  QString text;
  for (int row = 0; row < MemoryRows; ++row) {
    const uint32_t start = memoryStart_ + static_cast<uint32_t>(row * MemoryColumns);
    // A view that begins near the end of data memory shows fewer rows, or none if it begins past
    // it.
    if (start >= data.size) break;
    // The last row may be short: with 0x1004 bytes of memory, the row at 0x1000 shows 4.
    const int count = static_cast<int>(std::min<uint64_t>(MemoryColumns, data.size - start));
    const uint8_t* bytes = data.data() + start;
    QString hex;
    for (int i = 0; i < count; ++i) {
      const uint32_t at = start + static_cast<uint32_t>(i);
      // Compared only when the snapshot was taken from the same start; after a move nothing is
      // marked until NoteStop has run for the new place.
      const bool changed = stopBytesStart_ == memoryStart_ && at - stopBytesStart_ < stopBytes_.size() &&
                           stopBytes_[at - stopBytesStart_] != bytes[i];
      // A watch at 0x100 of length 4 covers 0x100 to 0x103. Comparing at - b.address with the
      // length avoids computing an end address that could wrap.
      bool watched = false;
      for (const Breakpoint& b : player_.dbg.List())
        if (b.kind == BreakKind::Watch && b.enabled && at >= b.address && at - b.address < b.length) watched = true;
      // A write since the last stop is marked '*', a watched byte '!'.
      hex += Q(Hex(bytes[i], 2)) + (changed ? "*" : watched ? "!" : " ");
    }
    // Each byte takes three characters, two digits and a mark, so padding to 48 keeps the text
    // column aligned on a short row.
    text += Q(Hex(start, 8)) + "  " + hex.leftJustified(MemoryColumns * 3) + " " + Cp932Text(bytes, count) + "\n";
  }
  memory_.setPlainText(text);
}

void DebuggerPanel::RefreshBreakpoints() {
  const auto& list = player_.dbg.List();
  // Built before the list is touched, so the new texts can be compared with the shown ones.
  std::vector<QString> texts;
  for (const Breakpoint& b : list) {
    std::string text = std::to_string(b.id) + ": " + BreakKindName(b.kind) + " " + Hex(b.address, 8);
    if (b.kind == BreakKind::Code) {
      const std::string where = player_.dbg.symbols.Describe(b.address);
      if (!where.empty()) text += " " + where;
    }
    if (b.kind == BreakKind::Watch) {
      text += ":" + std::to_string(b.length);
      const std::string where = player_.dbg.symbols.Describe(b.address, SymbolSpace::Data);
      if (!where.empty()) text += " " + where;
    }
    text += " (hits " + std::to_string(b.hits) + ")";
    texts.push_back(Q(text));
  }
  removeAllBreaks_.setEnabled(!list.empty());
  disableAllBreaks_.setEnabled(!list.empty());
  // This runs on each tick of the visible panel. The list is rebuilt only if an id, text, check
  // state or the count differs, so an unchanged list keeps its scroll position and selection.
  bool same = breakpoints_.count() == static_cast<int>(list.size());
  for (int i = 0; i < breakpoints_.count() && same; ++i) {
    const QListWidgetItem* item = breakpoints_.item(i);
    same = item->data(Qt::UserRole).toInt() == list[i].id && item->text() == texts[i] &&
           (item->checkState() == Qt::Checked) == list[i].enabled;
  }
  if (same) return;
  // Rebuilt, the list keeps the selected breakpoint selected.
  const QListWidgetItem* current = breakpoints_.currentItem();
  // Remembered by id, since the row may shift and the item itself is deleted by clear(); 0 stands
  // for no selection.
  const int selected = current != nullptr && current->isSelected() ? current->data(Qt::UserRole).toInt() : 0;
  // Each item joins the list when constructed, so setting its check state would emit itemChanged,
  // and the handler would send that state back to the player as a request.
  const QSignalBlocker block(breakpoints_);
  breakpoints_.clear();
  for (size_t i = 0; i < list.size(); ++i) {
    const Breakpoint& b = list[i];
    auto* item = new QListWidgetItem(texts[i], &breakpoints_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(b.enabled ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, b.id);
    if (b.id == selected) breakpoints_.setCurrentItem(item);
  }
  // The selection signal was blocked as well, so the Remove action is brought up to date by hand.
  removeBreak_.setEnabled(!breakpoints_.selectedItems().isEmpty());
}

void DebuggerPanel::RefreshHistory() {
  history_.clear();
  const Machine& m = player_.cpu;
  for (int i = 1; i <= 128; ++i) {
    // The trace is a ring of 128 and EipTraceNext is the slot to be written next, so i = 1 is the
    // newest entry. The mask wraps backwards: with EipTraceNext at 3, i = 1 reads slot 2 and i = 4
    // reads slot 127.
    const uint32_t e = m.EipTrace[static_cast<size_t>((m.EipTraceNext - i) & 127)];
    const std::string where = player_.dbg.symbols.Describe(e);
    history_.addItem(Q("-" + std::to_string(i) + " " + Hex(e, 8) + (where.empty() ? "" : " " + where) + "  " +
                       Disassemble(Code(player_), e, player_.cpu.profile).text));
  }
}

void DebuggerPanel::GoToMemory() {
  const std::string text = memoryAddress_.text().trimmed().toStdString();
  // UserAddress is given the player as well as the text, so register names work here; GoToCode
  // passes ParseAddress only the symbols.
  const auto at = UserAddress(player_, text, SymbolSpace::Data);
  if (!at) return Note("no such address, symbol or register: " + text);
  // Taken as given, without rounding to a row, so the address asked for is the first byte shown.
  memoryStart_ = *at;
  RefreshMemory();
}

void DebuggerPanel::GoToCode() {
  const std::string text = codeAddress_.text().trimmed().toStdString();
  const auto at = ParseAddress(text, player_.dbg.symbols, SymbolSpace::Code);
  if (!at) return Note("no such code address or symbol: " + text);
  // Holds until Refresh sees that the guest has run an instruction; meanwhile RefreshDisassembly
  // starts exactly here, without rows of context before it.
  codeStart_ = *at;
  RefreshDisassembly();
}

void DebuggerPanel::ToggleBreakpointAtRow(int row) {
  // currentRow() gives -1 when no row is selected, and rows_ is empty until the first refresh.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  const uint32_t at = rows_[row];
  if (const Breakpoint* b = player_.dbg.CodeBreakAt(at)) {
    SendBreak(static_cast<int>(DebugVerb::BreakRemove), b->id);
  } else {
    const BreakEntry entry{BreakKind::Code, at, 1};
    SendBreak(static_cast<int>(DebugVerb::BreakAdd), 0, false, &entry);
  }
  BreakpointsChanged();
}

void DebuggerPanel::BreakpointsChanged() {
  RefreshMarks();
  RefreshBreakpoints();
  RefreshMemory();
}

void DebuggerPanel::Add(const BreakEntry& entry) {
  // Qualified because the member function Breakpoints() hides the type's name here.
  zavik::Breakpoints& dbg = player_.dbg;
  int id = 0;
  if (const Breakpoint* same = SameBreak(dbg, entry)) {
    id = same->id;
    // Copied before the request goes out, because the same entry may be switched on by it and the
    // message depends on how it was.
    const bool wasOn = same->enabled;
    SendBreak(static_cast<int>(DebugVerb::BreakAdd), 0, false, &entry);
    Note("breakpoint " + std::to_string(id) + (wasOn ? " is already " : " is switched on: ") + DescribeBreak(dbg, entry));
  } else {
    SendBreak(static_cast<int>(DebugVerb::BreakAdd), 0, false, &entry);
    // SendBreak returns no id, so the new breakpoint is found again by its contents.
    const Breakpoint* added = SameBreak(dbg, entry);
    id = added ? added->id : 0;
    Note("breakpoint " + std::to_string(id) + ": " + DescribeBreak(dbg, entry));
  }
  BreakpointsChanged();
  // The row can be selected only now, after BreakpointsChanged has put the entry in the list.
  for (int i = 0; i < breakpoints_.count(); ++i)
    if (breakpoints_.item(i)->data(Qt::UserRole).toInt() == id) breakpoints_.setCurrentRow(i);
}

void DebuggerPanel::AddBreakpointFromEntry() {
  const ParsedBreakEntry parsed = ParseBreakEntry(player_, breakEntry_.text().toStdString());
  if (!parsed.entry) return Note(parsed.error);
  Add(*parsed.entry);
  breakEntry_.clear();
}

void DebuggerPanel::WatchMemory() {
  const std::string text = memoryAddress_.text().trimmed().toStdString();
  // An empty field becomes "watch 0x..." with the first address shown, so both cases take the same
  // parser and the same default length.
  const ParsedBreakEntry parsed =
      ParseBreakEntry(player_, "watch " + (text.empty() ? "0x" + HexPlain(memoryStart_) : text));
  if (!parsed.entry) return Note(parsed.error);
  // Set before Add, which ends by redrawing the memory view.
  memoryStart_ = parsed.entry->address;
  Add(*parsed.entry);
}

void DebuggerPanel::RemoveSelectedBreakpoint() {
  const QList<QListWidgetItem*> selected = breakpoints_.selectedItems();
  if (selected.isEmpty()) return Note("select a breakpoint to remove");
  // Row and id are read now, since BreakpointsChanged rebuilds the list and deletes the selected
  // item.
  const int row = breakpoints_.row(selected.front());
  const int id = selected.front()->data(Qt::UserRole).toInt();
  SendBreak(static_cast<int>(DebugVerb::BreakRemove), id);
  Note("removed breakpoint " + std::to_string(id));
  BreakpointsChanged();
  // Selects what moved into the freed row, or the new last one: removing row 2 of three leaves
  // two, and min(2, 1) selects row 1.
  if (breakpoints_.count() > 0) breakpoints_.setCurrentRow(std::min(row, breakpoints_.count() - 1));
}

void DebuggerPanel::RemoveAllBreakpoints() {
  SendBreak(static_cast<int>(DebugVerb::BreakClear), 0);
  Note("removed all breakpoints");
  BreakpointsChanged();
}

// Every breakpoint disabled, each through the input entry as its check box would; the
// player's list, so that it works with the panel closed too.
void DebuggerPanel::DisableAllBreakpoints() {
  // The ids are gathered first, because a request may change the list while it is being walked.
  // One-shot breakpoints are left on, and BreakpointMarker does not count them either.
  std::vector<int> ids;
  for (const Breakpoint& b : player_.dbg.List())
    if (b.enabled && !b.oneShot) ids.push_back(b.id);
  for (const int id : ids) SendBreak(static_cast<int>(DebugVerb::BreakEnable), id, false);
  Note("disabled all breakpoints");
  if (isVisible()) BreakpointsChanged();
}

QString DebuggerPanel::BreakpointMarker() const {
  if (isVisible()) return {};
  int set = 0, off = 0;
  for (const Breakpoint& b : player_.dbg.List()) {
    if (b.oneShot) continue;
    ++set;
    if (!b.enabled) ++off;
  }
  if (set == 0) return {};
  // With three set and one of them disabled this reads "Breakpoints: 3 (1 off)".
  const QString marker = tr("Breakpoints: %1").arg(set);
  return off == 0 ? marker : marker + tr(" (%1 off)").arg(off);
}

// Forgets what the panel showed of the last stop; the request then goes to the input entry.
void DebuggerPanel::Going(int verb, uint32_t address) {
  note_.clear();
  // Makes the next Refresh that finds the guest paused see a change and reread the views, even if
  // the step was over between two ticks.
  shownPaused_ = false;
  if (!player_.Ended()) SendInput(player_, {.kind = InputKind::Debug, .code = verb, .address = address});
}

void DebuggerPanel::SendBreak(int verb, int id, bool on, const BreakEntry* entry) {
  if (player_.Ended()) return;
  InputEvent e{.kind = InputKind::Debug, .code = verb, .on = on, .detail = id};
  // The detail field has two uses: the breakpoint's id for removing and enabling, and the kind
  // when an entry is added, where address and length are filled in too.
  if (entry) {
    e.detail = static_cast<int>(entry->kind);
    e.address = entry->address;
    e.length = entry->length;
  }
  SendInput(player_, e);
}

void DebuggerPanel::Continue() { Going(static_cast<int>(DebugVerb::Continue)); }

void DebuggerPanel::StepInto() { Going(static_cast<int>(DebugVerb::StepInto)); }

void DebuggerPanel::StepOver() { Going(static_cast<int>(DebugVerb::StepOver)); }

void DebuggerPanel::RunToCursor() {
  const int row = disassembly_.currentRow();
  // The row is turned into an address through rows_, so the target is the instruction shown there
  // when the request is made.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  Going(static_cast<int>(DebugVerb::RunTo), rows_[row]);
}

bool DebuggerPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &breakpoints_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
      RemoveSelectedBreakpoint();
      // The key is consumed here and the list does not act on it as well; other events go on to
      // the base class.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zavik
