// One run of an image in the page: the web host, the player (through its handle), an
// optional recording, and the clock that drives the ticks. The clock gives 20 ms of guest
// time a tick and a clock refresh every 25 ms of guest time; in the page's own time the
// ticks follow requestAnimationFrame, in virtual time (scripted runs, the tests) the page
// asks for a number of ticks and the time of day advances with them, exactly as in
// zavik-run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/web/web_host.h"
#include "session/player_handle.h"
#include "session/record.h"

namespace zavik {

struct WebRunOptions {
  std::string image;          // the image's path in the page's file system
  std::string recordPath;     // where the recording goes; empty: none
  bool virtualTime = false;
  double clockSeconds = 12 * 3600.0;  // the virtual time of day at the start
};

class WebSession {
 public:
  explicit WebSession(const WebRunOptions& o);
  ~WebSession();
  WebSession(const WebSession&) = delete;
  WebSession& operator=(const WebSession&) = delete;

  // False when the recording cannot be written (`error` says why).
  bool Start(std::string& error);
  System& Sys() { return player_->Sys(); }
  WebHost& Host() { return host_; }

  // A frame of the page at `pageMs` (its monotonic clock): the ticks due since the last one.
  void Frame(double pageMs);
  // Virtual time: runs `ticks` ticks, the queued input handed in before each.
  void Step(int ticks);
  long Ticks() const { return ticks_; }

  // The whole run as a state file's bytes; empty while the player is busy.
  std::vector<uint8_t> SaveStateBytes();
  // Puts a state back; false with `error` when it is not one of this image.
  bool LoadStateBytes(const std::vector<uint8_t>& bytes, std::string& error, std::vector<std::string>& notes);
  // Ends the run in order (the console closed), closing a recording.
  void Close();

 private:
  void OneTick();
  double Now() const { return clockStart_ + static_cast<double>(elapsedMs_) / 1000.0; }

  WebRunOptions options_;
  WebHost host_;
  std::unique_ptr<RecordingHost> recorder_;
  std::unique_ptr<PlayerHandle> player_;
  double clockStart_;
  int64_t elapsedMs_ = 0;
  int64_t nextRefreshMs_ = 25;
  long ticks_ = 0;
  double lastPageMs_ = -1;
  double owedMs_ = 0;
};

}  // namespace zavik
