/*
 * Lists the commands of a command table and changes their keys. The table holds the keys: a change
 * goes through it, and the rows are then filled from it again rather than edited. The selected
 * row's command id ties the parts together: selecting a row loads that command's key into the
 * editor, and Set, Clear and the conflict message work with that id.
 */
#include "host/qt/keys_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "host/qt/command_table.h"

namespace zavik {

KeysDialog::KeysDialog(CommandTable& table, QWidget* parent) : QDialog(parent), table_(table) {
  setObjectName(QStringLiteral("KeysDialog"));
  setWindowTitle(tr("Keys"));
  list_.setObjectName(QStringLiteral("KeysTable"));
  list_.setColumnCount(3);
  list_.setHorizontalHeaderLabels({tr("Command"), tr("Key"), tr("Where")});
  list_.verticalHeader()->hide();
  list_.setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_.setSelectionBehavior(QAbstractItemView::SelectRows);
  list_.setSelectionMode(QAbstractItemView::SingleSelection);
  list_.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  list_.horizontalHeader()->setStretchLastSection(true);
  editor_.setObjectName(QStringLiteral("KeyEditor"));
  message_.setObjectName(QStringLiteral("KeysMessage"));
  message_.setWordWrap(true);
  // Filled before the signals are connected, so the first fill cannot reach the editor or the
  // message.
  Fill();
  list_.resizeColumnsToContents();

  connect(&list_, &QTableWidget::itemSelectionChanged, this, [this] {
    // A changed key here also runs ShowConflict, so the message is cleared after it, not before.
    editor_.setKeySequence(table_.Key(SelectedId()));
    message_.clear();
  });
  connect(&editor_, &QKeySequenceEdit::keySequenceChanged, this, &KeysDialog::ShowConflict);
  connect(&set_, &QPushButton::clicked, this, [this] { SetSelected(); });
  connect(&clear_, &QPushButton::clicked, this, [this] { ClearSelected(); });
  connect(&defaults_, &QPushButton::clicked, this, [this] { Defaults(); });
  connect(&close_, &QPushButton::clicked, this, &QDialog::accept);

  auto* edit = new QHBoxLayout;
  edit->addWidget(new QLabel(tr("Key:")));
  edit->addWidget(&editor_, 1);
  edit->addWidget(&set_);
  edit->addWidget(&clear_);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(&defaults_);
  bottom->addStretch(1);
  bottom->addWidget(&close_);
  // The layout makes the member widgets children of the dialog. As members they are destroyed
  // before the QDialog base deletes its children, and by then they have left that list.
  auto* all = new QVBoxLayout(this);
  all->addWidget(&list_, 1);
  all->addLayout(edit);
  all->addWidget(&message_);
  all->addLayout(bottom);
  resize(560, 520);
}

void KeysDialog::Fill() {
  const auto commands = table_.Commands();
  // Read before the rows are rewritten: setItem deletes the old items, and the id is stored in
  // them.
  const QString selected = SelectedId();
  list_.setRowCount(static_cast<int>(commands.size()));
  for (int row = 0; row < static_cast<int>(commands.size()); ++row) {
    const Command& c = *commands[row];
    auto* name = new QTableWidgetItem(QString(c.caption).remove(QLatin1Char('&')));
    name->setData(Qt::UserRole, c.id);
    name->setToolTip(c.tooltip);
    list_.setItem(row, 0, name);
    list_.setItem(row, 1, new QTableWidgetItem(table_.Key(c.id).toString(QKeySequence::NativeText)));
    list_.setItem(row, 2, new QTableWidgetItem(c.everywhere ? tr("everywhere") : tr("console")));
  }
  if (!selected.isEmpty()) Select(selected);
}

// A selected row yields an item for each column, and only the one in column 0 carries the id. The
// result is empty when nothing is selected.
QString KeysDialog::SelectedId() const {
  const QList<QTableWidgetItem*> items = list_.selectedItems();
  for (const QTableWidgetItem* item : items)
    if (item->column() == 0) return item->data(Qt::UserRole).toString();
  return {};
}

void KeysDialog::Select(const QString& id) {
  for (int row = 0; row < list_.rowCount(); ++row)
    if (list_.item(row, 0)->data(Qt::UserRole).toString() == id) list_.selectRow(row);
}

// Only a notice while a key is typed: nothing is refused until Set calls Rebind. Without a holder
// the text is emptied, which also removes an earlier message.
void KeysDialog::ShowConflict() {
  const QKeySequence key = editor_.keySequence();
  const Command* holder = table_.Holder(key, SelectedId());
  message_.setText(holder ? tr("%1 is the key of \"%2\".").arg(key.toString(QKeySequence::NativeText),
                                                              QString(holder->caption).remove(QLatin1Char('&')))
                          : QString());
}

bool KeysDialog::SetSelected() {
  const QString id = SelectedId();
  if (id.isEmpty()) {
    message_.setText(tr("Choose a command first."));
    return false;
  }
  // Rebind returns a text only when it refuses; that text becomes the message and the rows are not
  // filled again.
  if (const auto refused = table_.Rebind(id, editor_.keySequence())) {
    message_.setText(*refused);
    return false;
  }
  message_.setText(tr("Saved."));
  Fill();
  return true;
}

void KeysDialog::ClearSelected() {
  const QString id = SelectedId();
  if (id.isEmpty()) return;
  // An empty key sequence stands for no key.
  table_.Rebind(id, QKeySequence());
  editor_.clear();
  Fill();
}

void KeysDialog::Defaults() {
  table_.ResetKeys();
  Fill();
  message_.setText(tr("Every command has its default key again."));
}

}  // namespace zavik
