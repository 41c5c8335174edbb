// What the desktop remembers between runs (QSettings, organisation and application
// "zavik"): the recently opened images, the zoom of application windows, the console's
// place and size.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

namespace zavik {

class DesktopSettings {
 public:
  static constexpr int RecentCount = 10;
  static constexpr int MaxZoom = 4;

  // Newest first, at most RecentCount, no repeats.
  QStringList Recent() const;
  // Puts `path` (made absolute) first.
  void AddRecent(const QString& path);
  void ClearRecent();

  // 1 to MaxZoom.
  int Zoom() const;
  void SetZoom(int zoom);

  std::optional<QRect> ConsoleGeometry() const;
  void SetConsoleGeometry(const QRect& geometry);
};

}  // namespace zavik
