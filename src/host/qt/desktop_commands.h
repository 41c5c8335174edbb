// The console's menus and the application windows' title-bar menu: opening images (the
// menu, the recent list, drops), reload, screenshots, pause and step, zoom, about.
#pragma once

#include <functional>

#include <QActionGroup>
#include <QImage>
#include <QObject>
#include <QString>

#include "host/qt/settings.h"

class QAction;
class QMenu;

namespace zavik {

struct System;
class Emu;
class QtHost;
class ZavikWin;

class DesktopCommands : public QObject {
  Q_OBJECT

 public:
  // Fills the console's File, Run, View and Help menus and adds the title-bar menu's items;
  // all three outlive the commands.
  DesktopCommands(QtHost& host, System& player, Emu& console);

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
  // Applies the zoom to every application window and remembers it.
  void SetZoom(Zoom zoom);
  // The texts of the About box.
  QString AboutText() const;
  // Run > Wait for debugger… (the desktop's gdb stub).
  std::function<void()> waitForDebugger;

 private:
  void BuildFileMenu(QMenu& menu);
  void BuildRunMenu(QMenu& menu);
  void BuildViewMenu(QMenu& menu);
  void BuildHelpMenu(QMenu& menu);
  void BuildTitleMenu(QMenu& menu, ZavikWin& window);
  void FillRecentMenu();
  void AskForImage();
  void AskForScreenshot();
  void TogglePause();
  void StepOne();
  void Reset();
  void ShowAbout();

  QtHost& host_;
  System& player_;
  Emu& console_;
  DesktopSettings settings_;
  QMenu* recentMenu_ = nullptr;       // child of the File menu
  QAction* pauseAction_ = nullptr;    // children of the Run menu
  QActionGroup* zoomGroup_ = nullptr;  // child of this object
};

// Whether the file holds a ZAVIK image: a loadable or a compressed one, by the signature
// at offset 8.
bool IsZavikImage(const QString& path);

}  // namespace zavik
