// Save states and rewind on the desktop: File → Save state…, Load state…, quick slots 1-9
// (Ctrl+1..9 loads a slot, Ctrl+Shift+1..9 saves it, while the console is active; the zoom
// keeps Ctrl+Alt+1..4), Run → Rewind (Ctrl+Z), and the same on the title bar's menu; all
// of them commands of the table. A state is taken once a second of ticks into the rewind
// ring. Anything asked while the player is busy (a menu opened during a tick's yield) waits
// for the end of that tick. A state is loaded through the input entry (a recording keeps
// it); each save, load and rewind is said in a short message. A quick slot keeps a picture
// of the windows beside its state, which the slot menus show.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "session/snapshot_ring.h"

class QAction;
class QMenu;

namespace zavik {

struct System;
class CommandTable;
class Emu;
class QtHost;
class ZavikWin;

class SnapshotCommands : public QObject {
  Q_OBJECT

 public:
  SnapshotCommands(QtHost& host, System& player, Emu& console, CommandTable& table,
                   std::function<void(const QString&)> message, std::function<QImage()> picture);

  // The whole round, for the menus and for tests; false with a box on a failure.
  bool SaveTo(const QString& path);
  bool LoadFrom(const QString& path);
  bool SaveSlot(int slot);
  bool LoadSlot(int slot);
  bool Rewind();
  // The file of a quick slot for the running image, and of its picture.
  QString SlotPath(int slot) const;
  QString SlotPicturePath(int slot) const;
  // The quick save and load submenus, at the end of `menu` (the File menu).
  void AddSlotMenus(QMenu& menu);
  const RewindRing& Ring() const { return ring_; }
  long Ticks() const { return ticks_; }

  // The sentence of the About box about rewind's memory.
  static QString RewindMemoryText();

 private:
  void AddCommands();
  // The submenus of the title bar, before `before`.
  void AddTitleSlotMenus(QMenu& menu, QAction* before);
  void ShowSlotPictures(QMenu& menu, bool disableEmpty);
  void AskToSave();
  void AskToLoad();
  // Runs `action` now, or after the running tick when the player is busy.
  void WhenIdle(std::function<void()> action);
  void AfterTick();
  bool Load(const std::vector<uint8_t>& bytes, const QString& what);
  void Warn(const QString& text);

  QtHost& host_;
  System& player_;
  Emu& console_;
  CommandTable& table_;
  std::function<void(const QString&)> message_;
  std::function<QImage()> picture_;
  RewindRing ring_;
  long ticks_ = 0;
  std::vector<std::function<void()>> pending_;
};

}  // namespace zavik
