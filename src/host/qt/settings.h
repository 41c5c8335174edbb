// What the desktop remembers between runs (QSettings, organisation and application
// "zavik"): the recently opened images, the zoom of application windows, the console's
// place and size.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

#include "host/qt/zoom.h"

namespace zavik {

class DesktopSettings {
 public:
  static constexpr int RecentCount = 10;

  // Newest first, at most RecentCount, no repeats.
  QStringList Recent() const;
  // Puts `path` (made absolute) first.
  void AddRecent(const QString& path);
  void ClearRecent();

  // The zoom remembered, held inside 1x to 4x; 1x when none is or what is stored is not a
  // number.
  zavik::Zoom Zoom() const;
  void SetZoom(zavik::Zoom zoom);

  std::optional<QRect> ConsoleGeometry() const;
  void SetConsoleGeometry(const QRect& geometry);
};

}  // namespace zavik
