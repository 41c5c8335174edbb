// Little-endian byte streams (the state file and its payload): a writer, and a reader that
// checks every read against the end of its input and remembers the first failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavik {

class ByteWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v);
  void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
  void F64(double v);
  void Raw(const uint8_t* data, size_t length) { bytes_.insert(bytes_.end(), data, data + length); }
  // `count` u32 words, each little-endian.
  void Words(const uint32_t* data, size_t count);
  // A length (u32) and the bytes.
  void Text(std::string_view s);
  void Blob(const std::vector<uint8_t>& b);

  // A section: a four-letter tag and a u32 length in front of what Begin .. End wrote.
  size_t Begin(const char (&tag)[5]);
  void End(size_t at);

  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t length) : at_(data), end_(data + length) {}

  uint8_t U8();
  bool Bool();
  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint64_t U64();
  int64_t I64() { return static_cast<int64_t>(U64()); }
  double F64();
  // A length-prefixed string or blob of at most `limit` bytes.
  std::string Text(size_t limit);
  std::vector<uint8_t> Blob(size_t limit);
  // `length` bytes; nullptr (and a failure) when fewer remain.
  const uint8_t* Take(size_t length);
  // `count` little-endian u32 words into `out`; zeros (and a failure) when fewer remain.
  void Words(uint32_t* out, size_t count);

  // The next section: its tag, and a reader over its body. Fails when the tag differs.
  ByteReader Section(const char (&tag)[5]);
  // The tag of the next section without taking it ("" at the end).
  std::string PeekTag() const;

  size_t Remaining() const { return static_cast<size_t>(end_ - at_); }
  bool AtEnd() const { return at_ == end_; }
  // Records a failure (the first one is kept) and stops further reads.
  void Fail(const std::string& why);
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

 private:
  std::string error_;
  const uint8_t* at_;
  const uint8_t* end_;
};

}  // namespace zavik
