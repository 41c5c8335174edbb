// What the desktop remembers between runs (QSettings, organisation and application
// "zavik"): the recently opened images, the zoom of application windows, the console's
// and the debugger's place and size, the keys of commands, the view's options and the
// fast-forward rate and the tick budget of profile images.
#pragma once

#include <QKeySequence>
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

  // A window's place and size kept by its name ("debugger").
  std::optional<QRect> WindowGeometry(const QString& name) const;
  void SetWindowGeometry(const QString& name, const QRect& geometry);

  // The key the user gave a command (an empty sequence: none), or nullopt for its default.
  std::optional<QKeySequence> Key(const QString& id) const;
  void SetKey(const QString& id, const std::optional<QKeySequence>& key);
  void ClearKeys();

  // A view option kept by name ("fullscreen", "smooth"); `fallback` when none is kept.
  bool Flag(const QString& name, bool fallback = false) const;
  void SetFlag(const QString& name, bool on);
  // The fast-forward rate (2, 4, 8; 0 unlimited), 4 when none is kept.
  int FastForwardRate() const;
  void SetFastForwardRate(int rate);
  // The tick budget a profile image starts with (session/budget.h), 5000 when none is kept
  // or what is kept is not a budget. Stored as its text ("max" or the number).
  int TickBudget() const;
  void SetTickBudget(int budget);
};

}  // namespace zavik
