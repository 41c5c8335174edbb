// A sound server of the tests' own: PulseAudio on a null sink, with its socket, runtime
// folder and configuration in a private folder, so the sound tests run the same as root,
// on a fresh machine or beside a desktop session, and leave nothing running. The server
// dies with the process that started it, however that process ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace zavik::test {

class SoundServer {
 public:
  // Starts the server and waits until it takes connections.
  SoundServer();
  // Stops the server and removes its folder.
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  bool Running() const { return error_.empty(); }
  // Why it does not run.
  const std::string& Error() const { return error_; }
  // What a PulseAudio client needs to reach it and nothing else: PULSE_SERVER and
  // PULSE_RUNTIME_PATH (libpulse then keeps its own files there, not in TEMP).
  std::vector<std::pair<std::string, std::string>> Environment() const;
  // Sets that environment in this process, before the first sound client connects.
  void UseInThisProcess() const;

  // The one server of this test process, started at the first call.
  static SoundServer& Shared();

 private:
  std::string folder_;
  std::string error_;
  pid_t pid_ = -1;
};

}  // namespace zavik::test
