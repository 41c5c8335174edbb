// Settings > Keys…: every command of the table with its key; a key typed into the editor
// is given to the selected command with Set, unless another command holds it (the dialog
// says which, and nothing changes). Clear takes the key away, Defaults gives every command
// its default key again. The keys are kept in the settings.
#pragma once

#include <QDialog>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace zavik {

class CommandTable;

class KeysDialog : public QDialog {
  Q_OBJECT

 public:
  KeysDialog(CommandTable& table, QWidget* parent);

  QTableWidget& Table() { return list_; }
  QKeySequenceEdit& Editor() { return editor_; }
  QLabel& Message() { return message_; }
  // Gives the selected command the editor's key; false (with the message) when refused.
  bool SetSelected();
  void ClearSelected();
  void Defaults();
  // Selects the command's row.
  void Select(const QString& id);

 private:
  void Fill();
  QString SelectedId() const;
  void ShowConflict();

  CommandTable& table_;
  QTableWidget list_;
  QKeySequenceEdit editor_;
  QPushButton set_{tr("&Set")};
  QPushButton clear_{tr("C&lear")};
  QPushButton defaults_{tr("&Defaults")};
  QPushButton close_{tr("Close")};
  QLabel message_;
};

}  // namespace zavik
