/*
 * Collects named values into one record per requested section and looks them up by tag or name.
 * Section opens a record, the body's values reach it through Keep, and the previously open record
 * then resumes.
 */
#include "core/archive_fields.h"

#include <algorithm>

namespace zavik {

const Field* FieldRecord::Find(std::string_view name) const {
  for (const Field& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

int64_t FieldRecord::Number(std::string_view name, int64_t otherwise) const {
  const Field* f = Find(name);
  if (!f) return otherwise;
  if (const auto* v = std::get_if<int64_t>(&f->value)) return *v;
  // U8 and U32 values are kept as uint64_t and land here; values above INT64_MAX come out
  // negative.
  if (const auto* v = std::get_if<uint64_t>(&f->value)) return static_cast<int64_t>(*v);
  if (const auto* v = std::get_if<bool>(&f->value)) return *v ? 1 : 0;
  return otherwise;
}

std::string FieldRecord::TextOf(std::string_view name) const {
  const Field* f = Find(name);
  const auto* v = f ? std::get_if<std::string>(&f->value) : nullptr;
  return v ? *v : std::string();
}

void FieldArchive::Section(const char (&tag)[5], const char*, const std::function<void()>& body) {
  // Skipping the body also skips any requested section nested inside it.
  if (std::find(tags_.begin(), tags_.end(), tag) == tags_.end()) return;
  const size_t outer = open_;
  // An index stays valid when a nested section's push_back reallocates records_; a pointer would
  // not.
  open_ = records_.size();
  records_.push_back({tag, {}});
  body();
  open_ = outer;
}

const FieldRecord* FieldArchive::First(std::string_view tag) const {
  for (const FieldRecord& r : records_)
    if (r.tag == tag) return &r;
  return nullptr;
}

void FieldArchive::Keep(const char* name, decltype(Field::value) value) {
  if (open_ != None) records_[open_].fields.push_back({name, std::move(value)});
}

}  // namespace zavik
