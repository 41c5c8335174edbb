// The framing of gdb's remote serial protocol: "$payload#cs" packets with a two-digit
// checksum, "}" escapes (the next byte XOR 0x20), "*" run-length repeats, the bare 0x03
// of an interrupt and the "+" / "-" acknowledgements. Pure: bytes in, events out, so that
// any transport (a socket, a fuzzer, a test's string) feeds it alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavik::gdb {

// The longest payload taken, after escapes and repeats are undone (qSupported's
// PacketSize says so to gdb). A longer one is rejected whole.
inline constexpr size_t MaxPayload = 16384;

enum class WireKind {
  Packet,     // a whole packet with a good checksum: `payload`, decoded
  Interrupt,  // 0x03 outside a packet
  Ack,        // "+"
  Nak,        // "-": the last packet sent is asked for again
  Rejected,   // a packet that cannot be taken: `why` says what was wrong
};

struct WireEvent {
  WireKind kind = WireKind::Packet;
  std::string payload;
  std::string why;
};

class PacketReader {
 public:
  // Reads `bytes` on from where the last call left off; whole events are appended to `out`.
  // Bytes outside a packet other than 0x03, "+" and "-" are line noise and skipped.
  void Feed(std::string_view bytes, std::vector<WireEvent>& out);

 private:
  enum class State { Idle, Body, Sum1, Sum2 };
  void Finish(std::vector<WireEvent>& out);

  State state_ = State::Idle;
  std::string raw_;  // the body as sent, between "$" and "#"
  bool overlong_ = false;
  uint8_t sum_ = 0;
  int sumDigits_ = 0;
};

// Undoes "}" escapes and "*" repeats of a packet body; false with `why` when the body is
// broken (an escape or a repeat at the end, a repeat with nothing before it, a count out
// of range) or the result is longer than MaxPayload.
bool DecodeBody(std::string_view raw, std::string& payload, std::string& why);

// "$" + payload with "#", "$", "}" and "*" escaped + "#" + checksum.
std::string Frame(std::string_view payload);

// Bytes as lower-case hexadecimal digit pairs, and back (false on an odd length or a
// character that is not a hex digit).
std::string ToHex(const uint8_t* bytes, size_t count);
std::string ToHex(std::string_view text);
bool FromHex(std::string_view hex, std::vector<uint8_t>& bytes);
// A hexadecimal number of at most 16 digits (what gdb sends for addresses and lengths).
bool ParseHex(std::string_view text, uint64_t& value);
// A 32-bit value as 8 hex digits, target byte order (little-endian).
std::string LittleEndianHex(uint32_t value);

}  // namespace zavik::gdb
