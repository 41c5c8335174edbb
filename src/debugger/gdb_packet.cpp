/*
 * Turns the byte stream of gdb's remote protocol into events and frames payloads for sending, with
 * the hex conversions both directions need. Feed keeps its state between calls, so a packet may
 * arrive in pieces; it gathers the raw body, and Finish checks the sum before DecodeBody undoes
 * escapes and repeats. Frame writes escapes but no repeats.
 */
#include "debugger/gdb_packet.h"

namespace zavik::gdb {

namespace {

constexpr char Escape = '}';
constexpr char Repeat = '*';

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char* const Digits = "0123456789abcdef";

WireEvent Event(WireKind kind, std::string why = "") {
  WireEvent e;
  e.kind = kind;
  e.why = std::move(why);
  return e;
}

}  // namespace

void PacketReader::Feed(std::string_view bytes, std::vector<WireEvent>& out) {
  for (const char c : bytes) {
    switch (state_) {
      case State::Idle:
        if (c == '$') {
          state_ = State::Body;
          raw_.clear();
          overlong_ = false;
          sum_ = 0;
        } else if (c == '\x03') {
          // An interrupt only between packets; inside a body the same byte is data, as in an
          // escaped '#'.
          out.push_back(Event(WireKind::Interrupt));
        } else if (c == '+') {
          out.push_back(Event(WireKind::Ack));
        } else if (c == '-') {
          out.push_back(Event(WireKind::Nak));
        }
        break;
      case State::Body:
        if (c == '#') {
          state_ = State::Sum1;
          sumDigits_ = 0;
        } else if (c == '$') {
          // A new start inside a packet: the broken one is given up, the new one read.
          out.push_back(Event(WireKind::Rejected, "a packet began inside a packet"));
          raw_.clear();
          overlong_ = false;
          sum_ = 0;
        } else {
          // Summed modulo 256 over the bytes as sent, escapes included, and also over those an
          // overlong body drops, so its checksum can still be compared.
          sum_ = static_cast<uint8_t>(sum_ + static_cast<uint8_t>(c));
          // Escapes can at most halve a body and repeats only lengthen it: a raw body
          // twice the bound is overlong whatever it holds.
          if (raw_.size() < 2 * MaxPayload) raw_.push_back(c);
          else overlong_ = true;
        }
        break;
      case State::Sum1:
      case State::Sum2: {
        const int d = HexDigit(c);
        if (d < 0) {
          out.push_back(Event(WireKind::Rejected, "the checksum is not hexadecimal"));
          state_ = State::Idle;
          break;
        }
        sumDigits_ = sumDigits_ * 16 + d;
        if (state_ == State::Sum1) {
          state_ = State::Sum2;
        } else {
          Finish(out);
          state_ = State::Idle;
        }
        break;
      }
    }
  }
}

void PacketReader::Finish(std::vector<WireEvent>& out) {
  if (sumDigits_ != sum_) {
    out.push_back(Event(WireKind::Rejected, "checksum mismatch"));
    return;
  }
  if (overlong_) {
    out.push_back(Event(WireKind::Rejected, "the packet is too long"));
    return;
  }
  WireEvent e = Event(WireKind::Packet);
  // On failure the new event takes a copy of the reason, and the partly decoded payload is
  // discarded with the old one.
  if (!DecodeBody(raw_, e.payload, e.why)) e = Event(WireKind::Rejected, e.why);
  out.push_back(std::move(e));
}

bool DecodeBody(std::string_view raw, std::string& payload, std::string& why) {
  payload.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == Escape) {
      // Stepping past the escaped byte here keeps it from being read as an escape or repeat
      // itself.
      if (++i == raw.size()) {
        why = "an escape at the end of the packet";
        return false;
      }
      payload.push_back(static_cast<char>(raw[i] ^ 0x20));
    } else if (c == Repeat) {
      // The empty check also keeps payload.back() below valid.
      if (payload.empty() || ++i == raw.size()) {
        why = "a repeat with nothing to repeat";
        return false;
      }
      // The count excludes the character already there: "0* " has a space (32), so 3 more are
      // added, giving "0000".
      const int count = static_cast<unsigned char>(raw[i]) - 29;
      if (count < 3 || count > 97) {
        why = "a repeat count out of range";
        return false;
      }
      payload.append(static_cast<size_t>(count), payload.back());
    } else {
      payload.push_back(c);
    }
    // Checked after each step, so one repeat overshoots the bound by at most 97 bytes.
    if (payload.size() > MaxPayload) {
      why = "the packet is too long";
      return false;
    }
  }
  return true;
}

std::string Frame(std::string_view payload) {
  std::string out = "$";
  uint8_t sum = 0;
  auto put = [&](char c) {
    out.push_back(c);
    sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  };
  for (const char c : payload) {
    // These four would be read as framing, an escape or a repeat; '#' (0x23) goes out as '}' and
    // 0x03.
    if (c == '#' || c == '$' || c == Escape || c == Repeat) {
      put(Escape);
      put(static_cast<char>(c ^ 0x20));
    } else {
      put(c);
    }
  }
  // Appended without put, since neither '$' nor '#' counts in the sum: "OK" becomes "$OK#9a".
  out.push_back('#');
  out.push_back(Digits[sum >> 4]);
  out.push_back(Digits[sum & 15]);
  return out;
}

std::string ToHex(const uint8_t* bytes, size_t count) {
  std::string out;
  out.reserve(2 * count);
  for (size_t i = 0; i < count; ++i) {
    out.push_back(Digits[bytes[i] >> 4]);
    out.push_back(Digits[bytes[i] & 15]);
  }
  return out;
}

std::string ToHex(std::string_view text) {
  return ToHex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// An odd length leaves `bytes` untouched, but a bad digit leaves the pairs before it there; use
// the result only on true.
bool FromHex(std::string_view hex, std::vector<uint8_t>& bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

bool ParseHex(std::string_view text, uint64_t& value) {
  // Sixteen digits fill 64 bits exactly, so the loop can't overflow.
  if (text.empty() || text.size() > 16) return false;
  value = 0;
  for (const char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<uint64_t>(d);
  }
  return true;
}

std::string LittleEndianHex(uint32_t value) {
  // Shifts fix the order whatever the host's: 0x12345678 gives "78563412".
  const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return ToHex(b, 4);
}

}  // namespace zavik::gdb
