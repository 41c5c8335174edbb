#include "host/qt/settings.h"

#include <QFileInfo>
#include <QSettings>

namespace zavik {

namespace {

QSettings Store() { return QSettings(QStringLiteral("zavik"), QStringLiteral("zavik")); }

const QString RecentKey = QStringLiteral("recent/files");
const QString ZoomKey = QStringLiteral("view/zoom");
const QString ConsoleKey = QStringLiteral("console/geometry");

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
  list.removeAll(absolute);
  list.prepend(absolute);
  Store().setValue(RecentKey, list.mid(0, RecentCount));
}

void DesktopSettings::ClearRecent() { Store().remove(RecentKey); }

Zoom DesktopSettings::Zoom() const { return Zoom::FromSetting(Store().value(ZoomKey)); }

void DesktopSettings::SetZoom(zavik::Zoom zoom) { Store().setValue(ZoomKey, zoom.Factor()); }

std::optional<QRect> DesktopSettings::ConsoleGeometry() const {
  const QRect rect = Store().value(ConsoleKey).toRect();
  if (!rect.isValid()) return std::nullopt;
  return rect;
}

void DesktopSettings::SetConsoleGeometry(const QRect& geometry) { Store().setValue(ConsoleKey, geometry); }

}  // namespace zavik
