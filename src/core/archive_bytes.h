// The byte forms of the Archive: a writer that puts the values in a little-endian byte
// stream (the names left out), and a reader that takes them back from such a stream,
// checking every value against the end of its section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/archive.h"
#include "core/byte_stream.h"

namespace zavik {

class ArchiveWriter final : public Archive {
 public:
  ArchiveWriter() : Archive(false) {}

  void Bool(const char*, bool& v) override { out_.Bool(v); }
  void U8(const char*, uint8_t& v) override { out_.U8(v); }
  void I32(const char*, int32_t& v) override { out_.I32(v); }
  void U32(const char*, uint32_t& v) override { out_.U32(v); }
  void I64(const char*, int64_t& v) override { out_.I64(v); }
  void U64(const char*, uint64_t& v) override { out_.U64(v); }
  void F64(const char*, double& v) override { out_.F64(v); }
  void Text(const char*, std::string& v, size_t) override { out_.Text(v); }
  void Bytes(const char*, uint8_t* data, size_t length) override { out_.Raw(data, length); }
  void Words(const char*, uint32_t* data, size_t count) override { out_.Words(data, count); }
  void Section(const char (&tag)[5], const char* what, const std::function<void()>& body) override;
  bool NextSectionIs(const char (&)[5]) const override { return false; }
  size_t Remaining() const override { return SIZE_MAX; }
  void Fail(const std::string&) override {}
  bool Ok() const override { return true; }

  // What has been written.
  std::vector<uint8_t>& Output() { return out_.Bytes(); }

 private:
  ByteWriter out_;
};

class ArchiveReader final : public Archive {
 public:
  ArchiveReader(const uint8_t* data, size_t length) : Archive(true), whole_(data, length), in_(&whole_) {}
  explicit ArchiveReader(const std::vector<uint8_t>& bytes) : ArchiveReader(bytes.data(), bytes.size()) {}
  // It reads in place: the bytes must outlive it.
  explicit ArchiveReader(std::vector<uint8_t>&&) = delete;

  void Bool(const char*, bool& v) override { v = in_->Bool(); }
  void U8(const char*, uint8_t& v) override { v = in_->U8(); }
  void I32(const char*, int32_t& v) override { v = in_->I32(); }
  void U32(const char*, uint32_t& v) override { v = in_->U32(); }
  void I64(const char*, int64_t& v) override { v = in_->I64(); }
  void U64(const char*, uint64_t& v) override { v = in_->U64(); }
  void F64(const char*, double& v) override { v = in_->F64(); }
  void Text(const char*, std::string& v, size_t limit) override { v = in_->Text(limit); }
  void Bytes(const char* name, uint8_t* data, size_t length) override;
  void Words(const char*, uint32_t* data, size_t count) override { in_->Words(data, count); }
  void Section(const char (&tag)[5], const char* what, const std::function<void()>& body) override;
  bool NextSectionIs(const char (&tag)[5]) const override { return in_->PeekTag() == tag; }
  size_t Remaining() const override { return in_->Remaining(); }
  void Fail(const std::string& why) override { in_->Fail(why); }
  bool Ok() const override { return in_->Ok(); }

  // The whole input has been read (outside any section).
  bool AtEnd() const { return in_->AtEnd(); }
  const std::string& Error() const { return in_->Error(); }

 private:
  ByteReader whole_;
  ByteReader* in_;  // the innermost section being read
};

// Puts onto `to` what `part` serializes of `from` (which it only reads), through the bytes a
// state would hold of it: exactly those fields change, each as reading a state changes it.
template <class T>
void CopySaved(T& to, T& from, void (T::*part)(Archive&)) {
  ArchiveWriter out;
  (from.*part)(out);
  ArchiveReader in(out.Output());
  (to.*part)(in);
}

}  // namespace zavik
