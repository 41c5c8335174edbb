/*
 * Reads and writes the desktop's remembered values through QSettings. Each call opens the store
 * afresh and the class holds no state of its own, so separate DesktopSettings objects work on the
 * same values. Rectangles, the fast-forward rate and the tick budget are checked on reading and
 * give nullopt or a default when missing or unusable.
 */
#include "host/qt/settings.h"

#include <QFileInfo>
#include <QSettings>

#include "core/machine.h"
#include "session/budget.h"

namespace zavik {

namespace {

QSettings Store() { return QSettings(QStringLiteral("zavik"), QStringLiteral("zavik")); }

const QString RecentKey = QStringLiteral("recent/files");
const QString ZoomKey = QStringLiteral("view/zoom");
const QString ConsoleKey = QStringLiteral("console/geometry");
const QString BudgetKey = QStringLiteral("run/tick-budget");

}  // namespace

QStringList DesktopSettings::Recent() const {
  QStringList list = Store().value(RecentKey).toStringList();
  list.removeAll(QString());
  list.removeDuplicates();
  return list.mid(0, RecentCount);
}

void DesktopSettings::AddRecent(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  QStringList list = Recent();
  // Taking the old entry out first makes reopening a move to the front: a, b, c with c added
  // becomes c, a, b.
  list.removeAll(absolute);
  list.prepend(absolute);
  // Recent() gives up to ten, so the new path can make eleven; the oldest is cut.
  Store().setValue(RecentKey, list.mid(0, RecentCount));
}

void DesktopSettings::ClearRecent() { Store().remove(RecentKey); }

Zoom DesktopSettings::Zoom() const { return Zoom::FromSetting(Store().value(ZoomKey)); }

void DesktopSettings::SetZoom(zavik::Zoom zoom) { Store().setValue(ZoomKey, zoom.Factor()); }

std::optional<QRect> DesktopSettings::ConsoleGeometry() const {
  const QRect rect = Store().value(ConsoleKey).toRect();
  // A missing value reads as a null rectangle, which fails this test too.
  if (!rect.isValid()) return std::nullopt;
  return rect;
}

void DesktopSettings::SetConsoleGeometry(const QRect& geometry) { Store().setValue(ConsoleKey, geometry); }

std::optional<QRect> DesktopSettings::WindowGeometry(const QString& name) const {
  const QRect rect = Store().value(QStringLiteral("windows/") + name).toRect();
  if (!rect.isValid()) return std::nullopt;
  return rect;
}

void DesktopSettings::SetWindowGeometry(const QString& name, const QRect& geometry) {
  Store().setValue(QStringLiteral("windows/") + name, geometry);
}

std::optional<QKeySequence> DesktopSettings::Key(const QString& id) const {
  const QVariant kept = Store().value(QStringLiteral("keys/") + id);
  // Tested before the conversion to text: a kept empty text means the command has no key, a
  // missing value means its default.
  if (!kept.isValid()) return std::nullopt;
  return QKeySequence::fromString(kept.toString(), QKeySequence::PortableText);
}

void DesktopSettings::SetKey(const QString& id, const std::optional<QKeySequence>& key) {
  if (!key) Store().remove(QStringLiteral("keys/") + id);
  else Store().setValue(QStringLiteral("keys/") + id, key->toString(QKeySequence::PortableText));
}

// Removes the whole group, which puts each command back on its default.
void DesktopSettings::ClearKeys() { Store().remove(QStringLiteral("keys")); }

bool DesktopSettings::Flag(const QString& name, bool fallback) const {
  // Flags share the view/ group with ZoomKey, so a flag must not be named "zoom".
  return Store().value(QStringLiteral("view/") + name, fallback).toBool();
}

void DesktopSettings::SetFlag(const QString& name, bool on) { Store().setValue(QStringLiteral("view/") + name, on); }

int DesktopSettings::FastForwardRate() const {
  bool ok = false;
  const int rate = Store().value(QStringLiteral("speed/fast-forward"), 4).toInt(&ok);
  // toInt gives 0 on failure, which would pass for unlimited; ok tells the two apart. A stored 3
  // gives 4.
  return ok && (rate == 0 || rate == 2 || rate == 4 || rate == 8) ? rate : 4;
}

void DesktopSettings::SetFastForwardRate(int rate) { Store().setValue(QStringLiteral("speed/fast-forward"), rate); }

int DesktopSettings::TickBudget() const {
  const QString kept = Store().value(BudgetKey).toString();
  return ParseBudget(kept.toStdString()).value_or(DefaultTickBudget);
}

void DesktopSettings::SetTickBudget(int budget) {
  Store().setValue(BudgetKey, QString::fromStdString(BudgetText(budget)));
}

}  // namespace zavik
