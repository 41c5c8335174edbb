// The encodings the interpreter's handlers refuse although their opcode byte has a
// handler: each with what the player does not run and what to write instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zavik {

// An instruction's decoded shape, as far as the refusals depend on it.
struct EncodingShape {
  uint8_t opcode = 0;        // the first byte after the prefixes
  bool twoByte = false;      // 0x0F `opcode`
  std::optional<uint8_t> modrm;
  bool operandSize = false;  // 0x66 in force
  bool segmentOverride = false;
  bool regIsDestWide = false;  // a wide r/m source read into the reg register
};

struct Refusal {
  std::string problem;
  std::string advice;
};

// The refusal of a handler for this shape, or none when the handler runs it.
std::optional<Refusal> HandlerRefusal(const EncodingShape& shape);
// The refusal of an opcode with no handler at all.
Refusal NoHandler(const EncodingShape& shape);
// The 80386 profile's: the forms its handlers refuse as invalid (none of the legacy rules).
std::optional<Refusal> ProfileRefusal(const EncodingShape& shape);

}  // namespace zavik
