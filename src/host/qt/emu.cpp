#include "host/qt/emu.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>

#include "host/qt/log_model.h"
#include "host/record_input.h"
#include "player.h"

namespace zavik {

namespace {

// "ＭＳ ゴシック": the first installed Gothic family.
QFont GothicFont(int points) {
  QFont font;
  font.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                    QStringLiteral("Noto Sans CJK JP"), QStringLiteral("monospace")});
  font.setPointSize(points);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

}  // namespace

Emu::Emu(Player& player) : player_(player), menu_(this), log_(this) {
  setObjectName(QStringLiteral("Emu"));
  setWindowTitle(QString::fromStdString(player_.con.Caption));

  menu_.setObjectName(QStringLiteral("Menu"));
  menu_.setFrameStyle(QFrame::Box | QFrame::Plain);
  menu_.setLineWidth(1);
  menu_.setFont(GothicFont(9));  // narrow enough for "signal" in a 36-pixel button
  for (int i = 0; i < ToggleCount; ++i) {
    auto* button = new QPushButton(QString::fromLatin1(ToggleCaptions[i]), &menu_);
    button->setObjectName(QStringLiteral("Check1_%1").arg(i));
    button->setCheckable(true);
    button->setChecked(player_.con.Check1[i]);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, [this, i](bool checked) {
      SendInput(player_, {.kind = InputKind::Toggle, .code = i, .on = checked});
      // The player may have refused or reverted the change; show what holds.
      if (!player_.Ended()) ToggleChanged(i, player_.con.Check1[i]);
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
  // The bar's border is one pixel on each side: its outer height is the inner height plus
  // the difference between its outer and inner width.
  const int border = 2 * menu_.frameWidth();
  menu_.setGeometry(0, 0, InnerWidth, MenuInnerHeight + border);
  log_.setGeometry(0, menu_.height(), InnerWidth, LogHeight);
  resize(InnerWidth, log_.y() + log_.height());
  PlaceControls();
  if (centred_) return;  // a reload keeps the console where the user put it
  centred_ = true;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize area = screen->availableGeometry().size();
    move((area.width() - width()) / 2, (area.height() - height()) / 2);
  }
}

void Emu::PlaceControls() {
  const int inner = menu_.contentsRect().width();
  const int w = inner / ToggleCount;
  const int h = menu_.contentsRect().height();
  const QPoint origin = menu_.contentsRect().topLeft();
  for (int i = 0; i < ToggleCount; ++i) check1_[i]->setGeometry(origin.x() + i * w, origin.y(), w, h);
}

void Emu::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A user's resize keeps the bar on top and gives the rest to the Log.
  menu_.resize(width(), menu_.height());
  log_.setGeometry(0, menu_.height(), width(), std::max(0, height() - menu_.height()));
  PlaceControls();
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
