// Archive: what the components' Serialize(Archive&) pass their saved fields through.
//
// One Serialize per component both writes and reads: a writing archive takes the value it
// is handed, a reading archive sets it. So a saved field is named once, in the order the
// state holds it, with its width on the wire (Bool, U8, I32, ...) and a name. The byte
// archives (core/archive_bytes.h) write and read the state's payload and leave the names
// out; the field archive (core/archive_fields.h) keeps named values for reports.
//
// Serialize changes its component only while reading: writing a running player's state
// leaves the player as it was.
//
// A reading archive checks as it reads: a value that does not fit fails it (Check), the
// first failure is kept, and every later read gives zeros. What a failed read has set is
// not to be used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zavik {

// The longest text a state holds in a caption or a path.
inline constexpr size_t MaxSavedText = size_t{1} << 20;

class Archive {
 public:
  virtual ~Archive() = default;
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  bool Reading() const { return reading_; }

  // One value. Flags are one byte, 0 or 1; numbers are little-endian.
  virtual void Bool(const char* name, bool& v) = 0;
  virtual void U8(const char* name, uint8_t& v) = 0;
  virtual void I32(const char* name, int32_t& v) = 0;
  virtual void U32(const char* name, uint32_t& v) = 0;
  virtual void I64(const char* name, int64_t& v) = 0;
  virtual void U64(const char* name, uint64_t& v) = 0;
  virtual void F64(const char* name, double& v) = 0;
  // A u32 length and that many bytes; reading fails on a text longer than `limit`.
  virtual void Text(const char* name, std::string& v, size_t limit) = 0;
  // Blocks of a length both sides know: `length` bytes, `count` u32 words.
  virtual void Bytes(const char* name, uint8_t* data, size_t length) = 0;
  virtual void Words(const char* name, uint32_t* data, size_t count) = 0;

  // A section: a four-letter tag, a u32 length and what `body` puts in it. Reading fails
  // when the next section has another tag, or when `body` leaves bytes of it unread ("the
  // <what> section is longer than it should be").
  virtual void Section(const char (&tag)[5], const char* what, const std::function<void()>& body) = 0;
  // Reading: true when the next section has this tag (sections that repeat or may be left
  // out). Writing: false.
  virtual bool NextSectionIs(const char (&tag)[5]) const = 0;
  // Reading: the bytes left in the section being read, to bound counts before they are
  // used. Writing: no bound.
  virtual size_t Remaining() const = 0;

  // Records a failure (the first one is kept) and stops further reads.
  virtual void Fail(const std::string& why) = 0;
  virtual bool Ok() const = 0;
  // Reading: fails with `why` unless `holds` (a check on values just read). Writing: nothing.
  void Check(bool holds, const char* why) {
    if (reading_ && !holds && Ok()) Fail(why);
  }

 protected:
  explicit Archive(bool reading) : reading_(reading) {}

 private:
  const bool reading_;
};

}  // namespace zavik
