#include "host/qt/emu.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QSignalBlocker>
#include <QUrl>
#include <algorithm>

#include "console/system.h"
#include "host/qt/log_model.h"
#include "session/input.h"
#include "session/run_control.h"

namespace zavik {

namespace {

// What a toggle button shows: the run state for "emu", "step" and "API" (run control owns
// it), the console's option for the others.
bool ToggleShown(const System& p, int index) {
  switch (index) {
    case TEmu: return p.run.Running();
    case TStep: return p.run.StepMode();
    case TApi: return p.run.GateStops();
    default: return p.con.Check1[index];
  }
}

// "ＭＳ ゴシック": the first installed Gothic family.
QFont GothicFont(int points) {
  QFont font;
  font.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                    QStringLiteral("Noto Sans CJK JP"), QStringLiteral("monospace")});
  font.setPointSize(points);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

// The toggles: off is a raised light button, on a pressed-in blue one with white text;
// hovering only outlines a button in blue, so it never looks switched on.
const char* const ToggleStyle =
    "QPushButton { border: 1px solid #8c8c8c; border-radius: 2px; background: #ececec;"
    " color: #000000; padding: 0px; margin: 0px; }"
    "QPushButton:hover { border: 1px solid #2f6fce; background: #f7f9fc; }"
    "QPushButton:checked { border: 1px solid #0f3c78; border-top-color: #08264d;"
    " background: #2466c2; color: #ffffff; }"
    "QPushButton:checked:hover { border: 1px solid #08264d; background: #2f76d6; }"
    "QPushButton:pressed { background: #1b4f99; color: #ffffff; }";

// The largest pixel size, at most `pixels`, at which every caption fits into `room`.
int CaptionPixelSize(const QFont& base, int pixels, int room) {
  for (; pixels > 6; --pixels) {
    QFont font = base;
    font.setPixelSize(pixels);
    const QFontMetrics metrics(font);
    bool fits = true;
    for (const char* caption : ToggleCaptions)
      fits = fits && metrics.horizontalAdvance(QString::fromLatin1(caption)) <= room;
    if (fits) break;
  }
  return pixels;
}

// The local file named by a drag's first URL, or an empty string.
QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().isEmpty()) return {};
  const QUrl url = data->urls().first();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

Emu::Emu(System& player) : player_(player), menuBar_(this), menu_(this), log_(this), status_(this) {
  setObjectName(QStringLiteral("Emu"));
  setWindowTitle(QString::fromStdString(player_.con.Caption));
  setAcceptDrops(true);

  menuBar_.setObjectName(QStringLiteral("MenuBar"));
  fileMenu_ = menuBar_.addMenu(tr("&File"));
  fileMenu_->setObjectName(QStringLiteral("FileMenu"));
  runMenu_ = menuBar_.addMenu(tr("&Run"));
  runMenu_->setObjectName(QStringLiteral("RunMenu"));
  viewMenu_ = menuBar_.addMenu(tr("&View"));
  viewMenu_->setObjectName(QStringLiteral("ViewMenu"));
  helpMenu_ = menuBar_.addMenu(tr("&Help"));
  helpMenu_->setObjectName(QStringLiteral("HelpMenu"));

  menu_.setObjectName(QStringLiteral("Menu"));
  menu_.setFrameStyle(QFrame::Box | QFrame::Plain);
  menu_.setLineWidth(1);
  menu_.setFont(GothicFont(9));
  menu_.setStyleSheet(QString::fromLatin1(ToggleStyle));
  for (int i = 0; i < ToggleCount; ++i) {
    auto* button = new QPushButton(QString::fromLatin1(ToggleCaptions[i]), &menu_);
    button->setObjectName(QStringLiteral("Check1_%1").arg(i));
    button->setCheckable(true);
    button->setChecked(ToggleShown(player_, i));
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, [this, i](bool checked) {
      SendInput(player_, {.kind = InputKind::Toggle, .code = i, .on = checked});
      // The player may have refused or reverted the change; show what holds.
      if (!player_.Ended()) ToggleChanged(i, ToggleShown(player_, i));
    });
    check1_[i] = button;
  }
  player_.con.onToggle = [this](int index, bool on) { ToggleChanged(index, on); };
  player_.con.onCaption = [this](const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
  };

  model_ = new LogModel(player_.con.Log, this);
  model_->SetLive(false);  // the console starts hidden
  log_.setObjectName(QStringLiteral("Log"));
  log_.setModel(model_);
  log_.setUniformItemSizes(true);
  log_.setFont(GothicFont(9));
  log_.setEditTriggers(QAbstractItemView::NoEditTriggers);
  log_.setSelectionMode(QAbstractItemView::ExtendedSelection);
  log_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  log_.setTextElideMode(Qt::ElideNone);
  log_.setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* copy = new QAction(tr("Copy"), &log_);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, &Emu::CopySelection);
  log_.addAction(copy);

  status_.setObjectName(QStringLiteral("Status"));
  status_.setStyleSheet(QStringLiteral("QLabel { background: #fff6c8; color: #000000; border-top: 1px solid #a0a0a0;"
                                       " padding: 1px 4px; }"));
  status_.hide();

  timer1_.setObjectName(QStringLiteral("Timer1"));
  timer1_.setInterval(Timer1Interval);
  timer1_.setTimerType(Qt::PreciseTimer);
  connect(&timer1_, &QTimer::timeout, this, [this] { SendInput(player_, {.kind = InputKind::Tick}); });
  timer2_.setObjectName(QStringLiteral("Timer2"));
  timer2_.setInterval(Timer2Interval);
  timer2_.setTimerType(Qt::PreciseTimer);
  connect(&timer2_, &QTimer::timeout, this, [this] { SendInput(player_, {.kind = InputKind::ClockRefresh}); });

  LayOut();
}

Emu::~Emu() {
  player_.con.onToggle = nullptr;
  player_.con.onCaption = nullptr;
}

void Emu::LayOut() {
  // The menu bar on top; below it the toggle bar, whose border is one pixel on each side:
  // its outer height is the inner height plus the difference between its outer and inner
  // width.
  const int bar = menuBar_.sizeHint().height();
  menuBar_.setGeometry(0, 0, InnerWidth, bar);
  const int border = 2 * menu_.frameWidth();
  menu_.setGeometry(0, bar, InnerWidth, MenuInnerHeight + border);
  log_.setGeometry(0, menu_.y() + menu_.height(), InnerWidth, LogHeight);
  PlaceControls();
  PlaceStatus();
  // A reload keeps the place and size the user gave the console.
  if (placed_) {
    resizeEvent(nullptr);
    return;
  }
  placed_ = true;
  resize(InnerWidth, log_.y() + log_.height());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize area = screen->availableGeometry().size();
    move((area.width() - width()) / 2, (area.height() - height()) / 2);
  }
}

void Emu::RestoreGeometry(const QRect& geometry) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!geometry.isValid() || !screen || !screen->availableGeometry().intersects(geometry)) return;
  setGeometry(geometry);
  resizeEvent(nullptr);
}

void Emu::PlaceControls() {
  const int inner = menu_.contentsRect().width();
  const int w = inner / ToggleCount;
  const int h = menu_.contentsRect().height();
  const QPoint origin = menu_.contentsRect().topLeft();
  // Every caption fits its button: the font shrinks when the buttons are narrow.
  QFont font = menu_.font();
  font.setPixelSize(CaptionPixelSize(menu_.font(), QFontInfo(menu_.font()).pixelSize(), w - 4));
  for (int i = 0; i < ToggleCount; ++i) {
    check1_[i]->setFont(font);
    check1_[i]->setGeometry(origin.x() + i * w, origin.y(), w, h);
  }
}

void Emu::resizeEvent(QResizeEvent* event) {
  if (event) QWidget::resizeEvent(event);
  // A user's resize keeps the bars on top and gives the rest to the Log.
  menuBar_.resize(width(), menuBar_.height());
  menu_.resize(width(), menu_.height());
  const int top = menu_.y() + menu_.height();
  log_.setGeometry(0, top, width(), std::max(0, height() - top));
  PlaceControls();
  PlaceStatus();
}

void Emu::PlaceStatus() {
  const int h = status_.sizeHint().height();
  status_.setGeometry(0, log_.y() + log_.height() - h, width(), h);
  status_.raise();
}

void Emu::SetStatus(const QString& text) {
  if (status_.text() == text && status_.isVisible() == !text.isEmpty()) return;
  status_.setText(text);
  status_.setVisible(!text.isEmpty());
  PlaceStatus();
}

void Emu::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void Emu::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  if (onDropImage) onDropImage(path);
}

void Emu::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  model_->SetLive(true);
}

void Emu::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Nobody reads a hidden log: its lines reach the view when it is shown again.
  model_->SetLive(false);
}

void Emu::StartTimers() {
  timer1_.start();
  timer2_.start();
}

void Emu::StopTimers() {
  timer1_.stop();
  timer2_.stop();
}

void Emu::ToggleChanged(int index, bool on) {
  QPushButton& button = *check1_[index];
  if (button.isChecked() == on) return;
  const QSignalBlocker blocker(button);
  button.setChecked(on);
}

void Emu::CopySelection() {
  QModelIndexList rows = log_.selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList lines;
  for (const QModelIndex& row : rows) lines << row.data().toString();
  if (!lines.isEmpty()) QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void Emu::closeEvent(QCloseEvent* event) {
  if (closeAllowed_) {
    event->accept();
    return;
  }
  // The user closes the console: the orderly shutdown, which ends the program.
  event->ignore();
  SendInput(player_, {.kind = InputKind::CloseConsole});
}

}  // namespace zavik
