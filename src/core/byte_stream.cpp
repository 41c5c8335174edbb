/*
 * Appends values to a byte vector and parses them back in the same order, since the stream carries
 * no field types. Reads go through Take, which checks the length and advances. After a failure
 * they yield zeros or empty values, so a caller can read several fields and test Ok() once. Begin
 * leaves a length for End to patch, and Section hands that body to a separate reader.
 */
#include "core/byte_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/compat.h"

namespace zavik {

void ByteWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::U64(uint64_t v) {
  for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::F64(double v) { U64(BitCast<uint64_t>(v)); }

void ByteWriter::Words(const uint32_t* data, size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    Raw(reinterpret_cast<const uint8_t*>(data), count * 4);
  } else {
    for (size_t i = 0; i < count; ++i) U32(data[i]);
  }
}

void ByteWriter::Text(std::string_view s) {
  U32(static_cast<uint32_t>(s.size()));
  Raw(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

void ByteWriter::Blob(const std::vector<uint8_t>& b) {
  U32(static_cast<uint32_t>(b.size()));
  Raw(b.data(), b.size());
}

size_t ByteWriter::Begin(const char (&tag)[5]) {
  Raw(reinterpret_cast<const uint8_t*>(tag), 4);
  const size_t at = bytes_.size();
  // Placeholder for the length; its offset is returned because later appends may move the buffer.
  U32(0);
  return at;
}

void ByteWriter::End(size_t at) {
  // The 4 length bytes are not counted: with `at` 4 and 11 bytes written, the body is 3.
  const auto length = static_cast<uint32_t>(bytes_.size() - at - 4);
  for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(length >> (8 * i));
}

void ByteReader::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  // Nothing remains after this, so AtEnd() is also true on failure; Ok() tells the two apart.
  at_ = end_;
}

const uint8_t* ByteReader::Take(size_t length) {
  if (!Ok()) return nullptr;
  if (Remaining() < length) {
    Fail("truncated");
    return nullptr;
  }
  const uint8_t* p = at_;
  at_ += length;
  return p;
}

void ByteReader::Words(uint32_t* out, size_t count) {
  // Dividing what remains, rather than multiplying `count` first, keeps a huge count from wrapping
  // past the check.
  const uint8_t* p = count <= Remaining() / 4 ? Take(count * 4) : nullptr;
  if (!p) {
    Fail("truncated");
    std::fill(out, out + count, 0u);
    return;
  }
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, p, count * 4);
  } else {
    for (size_t i = 0; i < count; ++i, p += 4)
      out[i] = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  }
}

uint8_t ByteReader::U8() {
  const uint8_t* p = Take(1);
  return p ? *p : 0;
}

bool ByteReader::Bool() {
  const uint8_t v = U8();
  if (v > 1) Fail("a flag that is neither 0 nor 1");
  return v == 1;
}

uint32_t ByteReader::U32() {
  const uint8_t* p = Take(4);
  if (!p) return 0;
  uint32_t v = 0;
  // Highest byte first: 34 12 00 00 gives 0x1234.
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

uint64_t ByteReader::U64() {
  const uint8_t* p = Take(8);
  if (!p) return 0;
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

double ByteReader::F64() { return BitCast<double>(U64()); }

std::string ByteReader::Text(size_t limit) {
  const uint32_t length = U32();
  // Checked before Take, so an oversized length reports the limit rather than "truncated".
  if (length > limit) {
    Fail("a text longer than " + std::to_string(limit) + " bytes");
    return {};
  }
  const uint8_t* p = Take(length);
  return p ? std::string(reinterpret_cast<const char*>(p), length) : std::string();
}

std::vector<uint8_t> ByteReader::Blob(size_t limit) {
  const uint32_t length = U32();
  if (length > limit) {
    Fail("a block longer than " + std::to_string(limit) + " bytes");
    return {};
  }
  const uint8_t* p = Take(length);
  return p ? std::vector<uint8_t>(p, p + length) : std::vector<uint8_t>();
}

std::string ByteReader::PeekTag() const {
  if (!Ok() || Remaining() < 4) return "";
  return std::string(reinterpret_cast<const char*>(at_), 4);
}

ByteReader ByteReader::Section(const char (&tag)[5]) {
  const uint8_t* t = Take(4);
  // A wrong tag makes the two reads below fail as well, so `body` is null and the first error is
  // passed on.
  if (t && std::memcmp(t, tag, 4) != 0) Fail(std::string("expected the section ") + tag);
  const uint32_t length = U32();
  const uint8_t* body = Take(length);
  if (!body) {
    ByteReader none(nullptr, 0);
    none.Fail(error_.empty() ? "truncated" : error_);
    return none;
  }
  // This reader already stands past the body, however much of it gets read; a later failure inside
  // stays in the returned reader.
  return ByteReader(body, length);
}

}  // namespace zavik
