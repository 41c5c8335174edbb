/*
 * Turns the program's standard strings and enums into modal Qt dialogs and the user's answer back
 * into a bool or an optional path; each call blocks in exec() until its dialog closes.
 */
#include "host/qt/dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <cstdlib>

#include "host/qt/file_filter.h"

namespace zavik {

namespace {

// None leaves the switch by break, so it shares the final return with a value outside the enum.
QMessageBox::Icon BoxIconOf(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Exclamation: return QMessageBox::Warning;
    case BoxIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

bool ShowMessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons, const std::string& details) {
  QString body = QString::fromStdString(text);
  body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  const QMessageBox::StandardButtons choice =
      buttons == BoxButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
  QMessageBox box(BoxIconOf(icon), QString::fromLatin1(DialogTitle), body, choice);
  // Texts may carry names from the application: never read them as markup.
  box.setTextFormat(Qt::PlainText);
  if (!details.empty()) box.setDetailedText(QString::fromStdString(details));
  // Enter therefore answers Yes on a question; Escape there gives No, which returns false.
  box.setDefaultButton(buttons == BoxButtons::YesNo ? QMessageBox::Yes : QMessageBox::Ok);
  const int answer = box.exec();
  return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

std::optional<std::string> ShowFileDialog(const std::string& title, const std::string& filter) {
  QFileDialog dialog(nullptr, title.empty() ? QString::fromLatin1(DialogTitle) : QString::fromStdString(title));
  dialog.setObjectName(QStringLiteral("dialogbox"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("bin"));
  // Only the variable's presence counts: ZAVIK_TEST=0 also selects Qt's dialog.
  if (std::getenv("ZAVIK_TEST")) dialog.setOption(QFileDialog::DontUseNativeDialog);
  const QStringList filters = NameFilters(filter);
  // An empty list has no first() to select, so the dialog then keeps its default filter.
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  // encodeName gives the bytes the file system uses for names, which may differ from the UTF-8 of
  // QString::toStdString.
  return QFile::encodeName(chosen.first()).toStdString();
}

}  // namespace zavik
