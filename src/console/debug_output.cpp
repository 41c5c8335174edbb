/*
 * Keeps a bounded tail of the bytes written and hands each one to the listener.
 */
#include "console/debug_output.h"

namespace zavik {

void DebugOutput::Write(uint8_t byte) {
  // A full buffer loses its oldest quarter at once, so the front erase is rare.
  if (text_.size() >= Limit) text_.erase(0, Limit / 4);
  text_.push_back(static_cast<char>(byte));
  ++written_;
  if (listener) listener(byte);
}

}  // namespace zavik
