// The desktop's one table of commands: every menu item, shortcut, toggle, debugger button
// and title-bar item is one entry (its id, caption, default key, tooltip, when it is
// enabled, when it is checked, what it does). The menus, the tooltips, the debugger's
// buttons, the shortcut list under Help and the key dialog (Settings > Keys…) are made from
// it. A key the user gave a command is kept in the settings ("keys/<id>") and replaces its
// default; no two commands hold the same key.
//
// Each command has one QAction, a child of the console with the command's id as its object
// name, added to the console so that its key acts while the console or one of its tool
// windows (the debugger) is active. A command marked `everywhere` acts in the application
// windows too (they pass every other key to the application): speed, screenshot,
// fullscreen.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

namespace zavik {

struct Command {
  QString id = {};        // the action's object name and its settings key
  QString caption = {};   // with its & mnemonic
  QKeySequence key = {};  // the default key; empty for none
  QString tooltip = {};   // what it does
  QString group = {};     // where the shortcut list puts it: "File", "Run", "Debugger", ...
  std::function<void()> run = nullptr;
  std::function<bool()> enabled = nullptr;  // null: always enabled
  std::function<bool()> checked = nullptr;  // null: not checkable
  bool everywhere = false;        // its key acts in the application windows too
  // Called when the key of an `everywhere` command is let go (a held fast-forward).
  std::function<void()> released = nullptr;
};

class CommandTable : public QObject {
  Q_OBJECT

 public:
  // The actions are children of `owner` (the console) and added to it.
  explicit CommandTable(QWidget& owner);

  // Adds the command; its key is the one kept in the settings, or its default.
  QAction& Add(Command command);
  QAction* Find(const QString& id) const;
  const Command* CommandOf(const QString& id) const;
  std::vector<const Command*> Commands() const;

  QKeySequence Key(const QString& id) const;
  // The command that holds `key` (other than `except`), or nullptr.
  const Command* Holder(const QKeySequence& key, const QString& except = {}) const;
  // Gives the command `key` (empty: none) and keeps it. A key another command holds is
  // refused: the message says which command holds it, and nothing changes.
  std::optional<QString> Rebind(const QString& id, const QKeySequence& key);
  // Every command's default key again.
  void ResetKeys();

  // "Caption (Key)" for a button or a tooltip.
  QString WithKey(const QString& id, const QString& text) const;
  // The shortcut list: one line per command with a key, by group.
  QString ShortcutList() const;

  // Enabled and checked states from the commands' predicates (done a few times a second
  // and before a menu shows).
  void RefreshStates();
  // A copy of the command's action in a menu of its own (the title bar's menu, built anew
  // each time): object name `prefix` + id, no key of its own.
  QAction* AddCopy(QMenu& menu, const QString& id, const QString& prefix);

  // For an application window's key: runs an `everywhere` command whose key it is; true
  // when one ran (the key is then not the application's).
  bool KeyPressed(const QKeyEvent& event);
  bool KeyReleased(const QKeyEvent& event);

  // Called after a key changed (buttons show their key in their caption).
  std::function<void()> onKeysChanged;

 protected:
  // Sees every key let go in the application: a held command's key ends it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    Command command;
    QAction* action;  // child of the owner
  };
  Entry* EntryOf(const QString& id);
  const Entry* EntryOf(const QString& id) const;
  void Apply(Entry& entry, const QKeySequence& key);
  void UpdateTooltip(Entry& entry);

  QWidget& owner_;
  std::vector<Entry> entries_;
  QTimer refresh_;
  QString held_;  // the `everywhere` command whose key is down
  std::set<int> taken_;  // keys whose press ran a command in an application window
};

// The key of a key event as a sequence of one key with its modifiers (keypad flag dropped).
QKeySequence KeyOfEvent(const QKeyEvent& event);

}  // namespace zavik
