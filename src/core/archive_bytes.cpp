/*
 * Frames sections for the byte archives: the writer brackets a body between Begin and End, and the
 * reader points in_ at a nested reader while the body runs.
 */
#include "core/archive_bytes.h"

#include <algorithm>
#include <cstring>

namespace zavik {

void ArchiveWriter::Section(const char (&tag)[5], const char*, const std::function<void()>& body) {
  const size_t at = out_.Begin(tag);
  body();
  out_.End(at);
}

void ArchiveReader::Bytes(const char*, uint8_t* data, size_t length) {
  // A failed read still fills the destination, so callers never see stale bytes.
  if (const uint8_t* p = in_->Take(length)) std::memcpy(data, p, length);
  else std::fill(data, data + length, uint8_t{0});
}

void ArchiveReader::Section(const char (&tag)[5], const char* what, const std::function<void()>& body) {
  ByteReader section = in_->Section(tag);
  if (!in_->Ok()) return;
  {
    // The section's body reads from the section; the outer reader comes back however the
    // body ends.
    struct Inner {
      // A reference to the member in_, so the destructor restores the archive itself.
      ByteReader*& in;
      ByteReader* outer;
      ~Inner() { in = outer; }
    } inner{in_, in_};
    in_ = &section;
    body();
    if (section.Ok() && !section.AtEnd()) section.Fail(std::string("the ") + what + " section is longer than it should be");
  }
  // The nested reader is local; its error must move outward or be lost.
  if (!section.Ok()) in_->Fail(section.Error());
}

}  // namespace zavik
