// The field form of the Archive: a writing archive that keeps the named values (flags,
// numbers, texts) of the sections it is asked for, one record per section as it came,
// for reports that show some of a state's fields by name. Blocks of bytes and words are
// left out, and the bodies of the other sections are not visited at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/archive.h"

namespace zavik {

struct Field {
  std::string name;
  std::variant<bool, int64_t, uint64_t, double, std::string> value;
};

struct FieldRecord {
  std::string tag;
  std::vector<Field> fields;  // as written
  // The first field of that name; nullptr when there is none.
  const Field* Find(std::string_view name) const;
  // A flag or a whole number of that name; `otherwise` when there is none.
  int64_t Number(std::string_view name, int64_t otherwise = 0) const;
  std::string TextOf(std::string_view name) const;
};

class FieldArchive final : public Archive {
 public:
  // Keeps the sections with these tags.
  explicit FieldArchive(std::vector<std::string> tags) : Archive(false), tags_(std::move(tags)) {}

  void Bool(const char* name, bool& v) override { Keep(name, v); }
  void U8(const char* name, uint8_t& v) override { Keep(name, uint64_t{v}); }
  void I32(const char* name, int32_t& v) override { Keep(name, int64_t{v}); }
  void U32(const char* name, uint32_t& v) override { Keep(name, uint64_t{v}); }
  void I64(const char* name, int64_t& v) override { Keep(name, v); }
  void U64(const char* name, uint64_t& v) override { Keep(name, v); }
  void F64(const char* name, double& v) override { Keep(name, v); }
  void Text(const char* name, std::string& v, size_t) override { Keep(name, v); }
  void Bytes(const char*, uint8_t*, size_t) override {}
  void Words(const char*, uint32_t*, size_t) override {}
  void Section(const char (&tag)[5], const char* what, const std::function<void()>& body) override;
  bool NextSectionIs(const char (&)[5]) const override { return false; }
  size_t Remaining() const override { return SIZE_MAX; }
  void Fail(const std::string&) override {}
  bool Ok() const override { return true; }

  // The kept sections in the order they were written.
  const std::vector<FieldRecord>& Records() const { return records_; }
  // The first kept section with this tag; nullptr when there is none.
  const FieldRecord* First(std::string_view tag) const;

 private:
  void Keep(const char* name, decltype(Field::value) value);

  std::vector<std::string> tags_;
  std::vector<FieldRecord> records_;
  static constexpr size_t None = SIZE_MAX;
  size_t open_ = None;  // the kept section being written; values outside one are dropped
};

}  // namespace zavik
