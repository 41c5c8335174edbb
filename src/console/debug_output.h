// The debug output of a profile image: the bytes its guest writes to port 0xE9. The console
// keeps the latest of them for its Output pane; a listener (zavik-run's stdout or its
// --output file) gets each byte as it comes. Legacy images never write here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zavik {

class DebugOutput {
 public:
  // The most the pane keeps; older bytes give way.
  static constexpr size_t Limit = size_t{1} << 20;

  void Write(uint8_t byte);
  // What the pane shows: the latest bytes, at most Limit of them.
  const std::string& Text() const { return text_; }
  // Bytes written since the start (the pane repaints when it moves).
  uint64_t Written() const { return written_; }

  // Each byte as it is written; not saved in states.
  std::function<void(uint8_t)> listener;

 private:
  std::string text_;
  uint64_t written_ = 0;
};

}  // namespace zavik
