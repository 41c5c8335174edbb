/*
 * Turns each command into one QAction and sends every way of starting it through the command's
 * `run`. A shortcut on the console triggers the action directly; a key in an application window
 * arrives through KeyPressed, which triggers the same action. Starting a command that has a
 * `released` callback records its id in `held_`, and the event filter watches for that key to come
 * up. The actions' shortcuts are themselves the record of who holds which key, so Holder reads
 * them before Add, Rebind or ResetKeys gives one out.
 */
#include "host/qt/command_table.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>
#include <map>
#include <set>

#include "host/qt/settings.h"

namespace zavik {

namespace {

constexpr int RefreshMs = 200;

// The groups of the shortcut list, in this order; any other after them.
const char* const GroupOrder[] = {"File", "Run", "Speed", "Debugger", "View", "Toggles", "Settings", "Help"};

}  // namespace

QKeySequence KeyOfEvent(const QKeyEvent& event) {
  // With the keypad flag left in, a digit typed on the keypad would not equal a shortcut made of
  // the plain digit.
  const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
  return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(event.key())));
}

CommandTable::CommandTable(QWidget& owner) : QObject(&owner), owner_(owner) {
  // The release of a held command's key, wherever it is let go.
  qApp->installEventFilter(this);
  refresh_.setInterval(RefreshMs);
  connect(&refresh_, &QTimer::timeout, this, &CommandTable::RefreshStates);
  refresh_.start();
}

CommandTable::Entry* CommandTable::EntryOf(const QString& id) {
  for (Entry& e : entries_)
    if (e.command.id == id) return &e;
  return nullptr;
}

const CommandTable::Entry* CommandTable::EntryOf(const QString& id) const {
  for (const Entry& e : entries_)
    if (e.command.id == id) return &e;
  return nullptr;
}

QAction& CommandTable::Add(Command command) {
  auto* action = new QAction(command.caption, &owner_);  // the owner keeps it
  action->setObjectName(command.id);
  action->setCheckable(static_cast<bool>(command.checked));
  owner_.addAction(action);
  // The lambda keeps the id and looks the entry up again, because `entries_` is a vector and a
  // later Add may move its entries.
  connect(action, &QAction::triggered, this, [this, id = command.id] {
    const Entry* e = EntryOf(id);
    if (!e) return;
    // A held command (its key as a shortcut of the console) ends when the key is let go.
    if (e->command.released) held_ = id;
    if (e->command.run) e->command.run();
    RefreshStates();
  });
  // `command` is moved from here on; read it through `entry`. Growing the vector also ends the
  // life of pointers got earlier from CommandOf, Commands or Holder.
  entries_.push_back({std::move(command), action});
  Entry& entry = entries_.back();
  // An empty kept key is still a value: the default is used only when the settings hold nothing
  // for this command.
  const std::optional<QKeySequence> kept = DesktopSettings().Key(entry.command.id);
  // A kept key that another command holds already gives way to it.
  QKeySequence key = kept.value_or(entry.command.key);
  // The command added first wins. If the user gave F5 to an earlier command, a later one whose
  // default is F5 starts without a key; the settings are not touched.
  if (!key.isEmpty() && Holder(key, entry.command.id)) key = QKeySequence();
  Apply(entry, key);
  return *action;
}

QAction* CommandTable::Find(const QString& id) const {
  const Entry* e = EntryOf(id);
  return e ? e->action : nullptr;
}

const Command* CommandTable::CommandOf(const QString& id) const {
  const Entry* e = EntryOf(id);
  return e ? &e->command : nullptr;
}

std::vector<const Command*> CommandTable::Commands() const {
  std::vector<const Command*> list;
  for (const Entry& e : entries_) list.push_back(&e.command);
  return list;
}

QKeySequence CommandTable::Key(const QString& id) const {
  const Entry* e = EntryOf(id);
  return e ? e->action->shortcut() : QKeySequence();
}

const Command* CommandTable::Holder(const QKeySequence& key, const QString& except) const {
  // Without this, commands that have no key would count as holding the same one.
  if (key.isEmpty()) return nullptr;
  for (const Entry& e : entries_)
    if (e.command.id != except && e.action->shortcut() == key) return &e.command;
  return nullptr;
}

void CommandTable::Apply(Entry& entry, const QKeySequence& key) {
  // An `everywhere` key reaches the application windows through KeyPressed; on the
  // console it is an ordinary shortcut.
  entry.action->setShortcut(key);
  UpdateTooltip(entry);
}

void CommandTable::UpdateTooltip(Entry& entry) {
  const QString key = entry.action->shortcut().toString(QKeySequence::NativeText);
  // `remove` edits the string it is called on, so the caption is copied first to keep its
  // mnemonic.
  QString tip = entry.command.tooltip.isEmpty() ? QString(entry.command.caption).remove(QLatin1Char('&'))
                                                : entry.command.tooltip;
  if (!key.isEmpty()) tip += QStringLiteral(" (%1)").arg(key);
  entry.action->setToolTip(tip);
}

std::optional<QString> CommandTable::Rebind(const QString& id, const QKeySequence& key) {
  Entry* entry = EntryOf(id);
  if (!entry) return tr("There is no command %1.").arg(id);
  // Checked before anything is applied or stored, so a refusal leaves both the action and the
  // settings as they were.
  if (const Command* other = Holder(key, id))
    return tr("%1 is the key of \"%2\" already: choose another key, or give that command another one first.")
        .arg(key.toString(QKeySequence::NativeText), QString(other->caption).remove(QLatin1Char('&')));
  Apply(*entry, key);
  // The default is passed as no value rather than as a key of the user's. Taking the key away from
  // a command that has a default passes an empty sequence, which is a choice to be kept.
  DesktopSettings().SetKey(id, key == entry->command.key ? std::optional<QKeySequence>() : key);
  if (onKeysChanged) onKeysChanged();
  return std::nullopt;
}

void CommandTable::ResetKeys() {
  DesktopSettings().ClearKeys();
  // All keys are dropped before the first default is given out. Otherwise, if F6 is one command's
  // default but a later command still had it from the user, Holder would report it as taken and
  // the first would end up with none.
  for (Entry& e : entries_) e.action->setShortcut(QKeySequence());
  for (Entry& e : entries_) Apply(e, Holder(e.command.key, e.command.id) ? QKeySequence() : e.command.key);
  if (onKeysChanged) onKeysChanged();
}

QString CommandTable::WithKey(const QString& id, const QString& text) const {
  const QString key = Key(id).toString(QKeySequence::NativeText);
  return key.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, key);
}

QString CommandTable::ShortcutList() const {
  std::map<int, QStringList> byGroup;
  std::map<int, QString> names;
  for (const Entry& e : entries_) {
    const QString key = e.action->shortcut().toString(QKeySequence::NativeText);
    if (key.isEmpty()) continue;
    // The rank is the place in GroupOrder, and the map hands the groups back in that order: "File"
    // is 0, "Run" is 1, and a group not in the list gets 8 and comes last.
    int rank = static_cast<int>(std::size(GroupOrder));
    for (int i = 0; i < static_cast<int>(std::size(GroupOrder)); ++i)
      if (e.command.group == QLatin1String(GroupOrder[i])) rank = i;
    names[rank] = e.command.group;
    byGroup[rank] << QStringLiteral("  %1\t%2%3")
                         .arg(key, QString(e.command.caption).remove(QLatin1Char('&')),
                              e.command.everywhere ? tr(" (also in application windows)") : QString());
  }
  QStringList out;
  for (const auto& [rank, lines] : byGroup) out << names[rank] << lines;
  return out.join(QLatin1Char('\n'));
}

void CommandTable::RefreshStates() {
  for (Entry& e : entries_) {
    if (e.command.enabled) e.action->setEnabled(e.command.enabled());
    // setChecked does not emit `triggered`, so refreshing never runs a command. It also corrects
    // the flip Qt makes when a checkable action is triggered, should the predicate say otherwise.
    if (e.command.checked) e.action->setChecked(e.command.checked());
  }
}

QAction* CommandTable::AddCopy(QMenu& menu, const QString& id, const QString& prefix) {
  const Entry* e = EntryOf(id);
  if (!e) return nullptr;
  auto* copy = new QAction(e->action->text().remove(QLatin1Char('&')), &menu);  // the menu owns it
  copy->setObjectName(prefix + id);
  copy->setToolTip(e->action->toolTip());
  copy->setCheckable(e->action->isCheckable());
  copy->setChecked(e->action->isChecked());
  copy->setEnabled(e->action->isEnabled());
  menu.addAction(copy);
  // Runs the command itself instead of triggering the original action, so `held_` stays as it is:
  // a menu choice has no key to let go.
  connect(copy, &QAction::triggered, this, [this, id] {
    if (const Entry* entry = EntryOf(id); entry && entry->command.run) entry->command.run();
    RefreshStates();
  });
  return copy;
}

// True means the key is used up, which is wider than a command having run: a disabled command's
// key and the repeats of a held one are also kept from the application. A command without
// `released` runs again on each repeat.
bool CommandTable::KeyPressed(const QKeyEvent& event) {
  const QKeySequence key = KeyOfEvent(event);
  for (Entry& e : entries_) {
    if (!e.command.everywhere || e.action->shortcut() != key) continue;
    if (event.isAutoRepeat() && e.command.released) return true;  // held: once
    taken_.insert(event.key());  // its release is not the application's either
    if (!e.action->isEnabled()) return true;
    // Goes through the lambda made in Add, which sets `held_` when the command has a `released`
    // callback.
    e.action->trigger();
    return true;
  }
  return false;
}

bool CommandTable::eventFilter(QObject* watched, QEvent* event) {
  // Taken here, the release reaches no window (the application saw no press either).
  if (event->type() == QEvent::KeyRelease && !held_.isEmpty() && KeyReleased(static_cast<const QKeyEvent&>(*event)))
    return true;
  return QObject::eventFilter(watched, event);
}

bool CommandTable::KeyReleased(const QKeyEvent& event) {
  // Auto-repeat can report releases while the key is still down; acting on one would end a held
  // command too early.
  if (event.isAutoRepeat()) return false;
  // Erased before the held command is looked at, so the key is forgotten whichever return follows.
  // The result tells the caller that the matching press was kept from the application.
  const bool taken = taken_.erase(event.key()) > 0;
  if (held_.isEmpty()) return taken;
  const Entry* e = EntryOf(held_);
  // The held key's own key, whatever modifiers are still down.
  if (!e || e->action->shortcut().isEmpty() || e->action->shortcut()[0].key() != event.key()) return taken;
  // Cleared before the callback runs, so that a key release handled during it cannot end the same
  // command twice.
  held_.clear();
  if (e->command.released) e->command.released();
  return true;
}

}  // namespace zavik
