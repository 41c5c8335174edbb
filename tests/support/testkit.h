// Shared test helpers: a fresh Player on the headless host, loaded with a guest program.
#pragma once

#include <memory>
#include <string>

#include "host/headless/headless_host.h"
#include "session/player.h"

namespace zavik::test {

// The path of an assembled guest program of this test area (GUEST_DIR/<name>.bin).
std::string Guest(const std::string& dir, const std::string& name);
#ifdef GUEST_DIR
inline std::string Guest(const std::string& name) { return Guest(GUEST_DIR, name); }
#endif

// Writes bytes to a fresh file under the test's temporary folder and returns its path.
std::string TempFile(const std::string& name, const std::string& bytes);
// The whole file's bytes ("" when it cannot be read).
std::string Slurp(const std::string& path);
// A fresh, empty folder for this test.
std::string TempDir(const std::string& name);

// A loadable image around raw code bytes: the header ("KEME", data size) and the code,
// which starts at offset 24 after a jump at offset 0.
std::string ImageWithCode(const std::string& code, uint32_t dataSize = 0x10000);

// A player on the headless host, started with an image. Message boxes are recorded
// (host.boxes) and not printed.
struct Rig {
  explicit Rig(const std::string& imagePath);
  HeadlessHost host;
  std::unique_ptr<Player> player;
  Player& p() { return *player; }
  // Runs `n` ticks of the execution loop (Timer1), stopping early when the player ends.
  void Ticks(int n);
  // Runs instructions directly, without the tick's watchdog and pacing.
  void Instructions(long n);
  std::string LogText() const { return player->con.Log.Text(); }
};

}  // namespace zavik::test
