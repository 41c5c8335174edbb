// File > Record video…: the desktop's recording of the run as a video (media/video_capture.h:
// the lowest open window and the tone, a picture a tick). The item asks for the file in a
// dialog and starts; chosen again, it stops and finishes the file. The video's zoom is the
// desktop's zoom when the recording starts.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "media/video_capture.h"

class QAction;
class QTimer;
class QWidget;

namespace zavik {

struct System;

class VideoCommands : public QObject {
  Q_OBJECT

 public:
  // `tick` is the console's Timer1 (a picture after each of its ticks); `zoom` gives the
  // desktop's zoom; `parent` owns the commands and is where their boxes and dialog appear.
  VideoCommands(const System& player, QTimer& tick, std::function<int()> zoom, QWidget& parent);
  ~VideoCommands() override;

  // Starts recording into `path`; "" or what is wrong.
  std::string Start(const QString& path);
  // Finishes the file; "" or what went wrong.
  std::string Stop();
  bool Recording() const { return capture_.Recording(); }
  int64_t Ticks() const { return capture_.Ticks(); }
  // The toggle the desktop's "RecordVideo" command triggers: checked while recording.
  QAction& Action() { return *action_; }

 private:
  void Toggle();
  void AskAndStart();
  void AfterTick();
  void Warn(const std::string& error);

  VideoCapture capture_;
  std::function<int()> zoom_;
  QWidget& parent_;
  QAction* action_;  // a child of this object
};

}  // namespace zavik
