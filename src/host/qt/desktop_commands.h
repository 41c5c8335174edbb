// The desktop's commands (see command_table.h) and the menus made of them: opening images
// (the menu, the recent list, drops), reload, screenshots, pause, the steps and the
// breakpoint key of the debugger, speed, zoom, fit to screen and fullscreen, the toggles,
// the keys, help. The console's menus are built once every part of the desktop has added
// its commands (BuildMenus); the title bar's menu is built from the same commands.
//
// Adding a command: CommandTable::Add in the part it belongs to, then its id in the menu
// list of BuildMenus (an id no part has added is left out).
#pragma once

#include <functional>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "host/qt/fullscreen.h"
#include "host/qt/settings.h"

class QAction;
class QMenu;

namespace zavik {

struct System;
class CommandTable;
class Emu;
class Pace;
class QtHost;
class Toast;
class ZavikWin;

class DesktopCommands : public QObject {
  Q_OBJECT

 public:
  DesktopCommands(QtHost& host, System& player, Emu& console, CommandTable& table, Pace& pace, Toast& toast);

  // Fills the console's menus from the commands added by then; `fileExtras` adds the File
  // menu's submenus of other parts (the quick state slots) after its state items.
  void BuildMenus(const std::function<void(QMenu& file)>& fileExtras = {});
  // After the player's start-up: the image that runs joins the recent list.
  void Started();

  // Replaces the running image by `path` as the reset toggle reloads one. A file that is
  // not a ZAVIK image is refused with a warning box and the running program goes on.
  bool OpenImage(const QString& path);
  // Loads the image as chosen again from its file (not a restored copy): a rebuilt image.
  void Reload();
  // The application windows that are shown, at 1x, placed as they are on the screen
  // (one window: exactly its surface); a null image when none is shown.
  QImage Screenshot() const;
  bool SaveScreenshot(const QString& path) const;
  // The screenshot key: saved under a time-stamped name in the user's pictures folder (and
  // put on the clipboard when that option is on); the path, or "" when none was saved.
  QString QuickScreenshot();
  // The folder of quick screenshots.
  static QString PicturesFolder();
  // Applies the zoom to every application window and remembers it.
  void SetZoom(Zoom zoom);
  // The largest whole zoom at which every application window shown fits the screen.
  void FitToScreen();
  void SetFullscreen(bool on);
  bool IsFullscreen() const { return fullscreen_.On(); }
  const Fullscreen& FullscreenView() const { return fullscreen_; }
  // The texts of the About box and of the console's status line.
  QString AboutText() const;
  QString StatusText() const;
  // The user's guide, found beside the data or the sources; "" when there is none.
  static QString UsersGuidePath();
  // Run > Wait for debugger… (the desktop's gdb stub).
  std::function<void()> waitForDebugger;

 private:
  void AddFileCommands();
  void AddRunCommands();
  void AddBudgetCommands();
  // A profile image starts with the remembered budget, a legacy image with 5000.
  void ApplyBudgetOfImage();
  void AddViewCommands();
  void AddToggleCommands();
  void AddHelpCommands();
  void BuildTitleMenu(QMenu& menu, ZavikWin& window);
  void FillRecentMenu();
  void AskForImage();
  void AskForScreenshot();
  void Reset();
  void ShowAbout();
  void ShowShortcuts();
  void ShowUsersGuide();
  void ShowKeysDialog();
  void Message(const QString& text);
  bool Live() const;

  QtHost& host_;
  System& player_;
  Emu& console_;
  CommandTable& table_;
  Pace& pace_;
  Toast& toast_;
  DesktopSettings settings_;
  Fullscreen fullscreen_;
  QMenu* recentMenu_ = nullptr;  // child of the File menu
};

// Whether the file holds a ZAVIK image: a loadable or a compressed one, by the signature
// at offset 8.
bool IsZavikImage(const QString& path);

}  // namespace zavik
