/*
 * Inflates a whole font file into memory, walks its table directory once and copies metrics,
 * bitmaps and encoding into a PcfFont, which no longer needs the file afterwards. Each table is
 * read through a Reader of its own, whose failures add up to one flag tested after the table.
 * GlyphOf then goes from code to encoding slot, from slot to glyph index, and by that index to
 * both the metrics and the bitmap offset. Only glyphs asked for are unpacked into rows of pixels.
 */
#include "pcf.h"

#include <zlib.h>

#include <cstdio>

namespace fontbitmap {

namespace {

// Table types and format bits of the PCF container.
constexpr uint32_t Accelerators = 1u << 1;
constexpr uint32_t MetricsTable = 1u << 2;
constexpr uint32_t BitmapsTable = 1u << 3;
constexpr uint32_t Encodings = 1u << 5;
constexpr uint32_t BdfAccelerators = 1u << 8;
// This and the next two are bits of a table's format word, whose lowest two bits also give the row
// padding as a power of two.
constexpr uint32_t CompressedMetrics = 0x100;
constexpr uint32_t BigEndianBytes = 1u << 2;
constexpr uint32_t MostSignificantBitFirst = 1u << 3;

// zlib's gzopen passes a file without a gzip header through unchanged, so plain and compressed
// fonts take the same path.
bool ReadGzip(const std::string& path, std::vector<uint8_t>& out) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buffer[65536];
  int n = 0;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.insert(out.end(), buffer, buffer + n);
  // gzread ends with 0 at the end of the data and with a negative number on an error.
  const bool ok = n == 0;
  gzclose(f);
  return ok;
}

// Reads integers of a table in the byte order its format names; every read is checked
// against the end of the file.
class Reader {
 public:
  Reader(const std::vector<uint8_t>& data, size_t at) : data_(data), at_(at) {}
  // Once false it stays false, and failed reads give 0, so a caller may read several fields and
  // test once.
  bool ok() const { return ok_; }
  void SetFormat(uint32_t format) { big_ = (format & BigEndianBytes) != 0; }
  uint32_t U32LE() { return Take(4, false); }
  uint32_t U32() { return Take(4, big_); }
  int16_t I16() { return static_cast<int16_t>(Take(2, big_)); }
  uint16_t U16() { return static_cast<uint16_t>(Take(2, big_)); }
  uint8_t U8() { return static_cast<uint8_t>(Take(1, false)); }
  size_t At() const { return at_; }
  void Skip(size_t n) {
    if (at_ + n > data_.size()) ok_ = false;
    else at_ += n;
  }

 private:
  uint32_t Take(int n, bool big) {
    if (at_ + n > data_.size()) {
      ok_ = false;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      const uint32_t b = data_[at_ + i];
      // The bytes 12 34 become 0x1234 when big, with the first byte shifted by 8, and 0x3412
      // otherwise.
      v |= big ? b << (8 * (n - 1 - i)) : b << (8 * i);
    }
    at_ += n;
    return v;
  }
  // Held by reference: the bytes must outlive the reader.
  const std::vector<uint8_t>& data_;
  size_t at_;
  bool big_ = false;
  bool ok_ = true;
};

}  // namespace

std::optional<PcfFont> PcfFont::Load(const std::string& path, std::string& error) {
  std::vector<uint8_t> data;
  if (!ReadGzip(path, data)) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  Reader header(data, 0);
  if (header.U32LE() != 0x70636601u) {  // "\1fcp"
    error = path + " is not a PCF font";
    return std::nullopt;
  }
  PcfFont font;
  bool haveMetrics = false, haveBitmaps = false, haveEncodings = false;
  const uint32_t tables = header.U32LE();
  for (uint32_t t = 0; t < tables && header.ok(); ++t) {
    const uint32_t type = header.U32LE();
    header.U32LE();  // format, repeated at the table's start
    header.U32LE();  // size
    const uint32_t offset = header.U32LE();
    Reader r(data, offset);
    const uint32_t format = r.U32LE();
    // The format word itself is little-endian in every table, so it is read first and decides the
    // order of what follows.
    r.SetFormat(format);
    if (type == Accelerators || type == BdfAccelerators) {
      // Eight single-byte fields come before the font's ascent.
      r.Skip(8);
      font.ascent_ = static_cast<int>(r.U32());
    } else if (type == MetricsTable) {
      const bool compressed = (format & CompressedMetrics) != 0;
      const uint32_t count = compressed ? r.U16() : r.U32();
      for (uint32_t i = 0; i < count && r.ok(); ++i) {
        Metrics m{};
        if (compressed) {
          // Compressed metrics are bytes biased by 0x80: 0x85 means 5 and 0x7E means -2.
          m.left = r.U8() - 0x80;
          m.right = r.U8() - 0x80;
          m.width = r.U8() - 0x80;
          m.ascent = r.U8() - 0x80;
          m.descent = r.U8() - 0x80;
        } else {
          m.left = r.I16();
          m.right = r.I16();
          m.width = r.I16();
          m.ascent = r.I16();
          m.descent = r.I16();
          // The attributes are unused but must be consumed to reach the next entry.
          r.U16();
        }
        font.metrics_.push_back(m);
      }
      haveMetrics = r.ok();
    } else if (type == BitmapsTable) {
      font.bitmapFormat_ = format;
      const uint32_t count = r.U32();
      for (uint32_t i = 0; i < count && r.ok(); ++i) font.offsets_.push_back(r.U32());
      // The file states the bitmap size for each of the four row paddings; the format's low bits
      // pick the one that applies.
      uint32_t sizes[4];
      for (uint32_t& s : sizes) s = r.U32();
      const uint32_t size = sizes[format & 3];
      if (r.ok() && r.At() + size <= data.size())
        font.bitmaps_.assign(data.begin() + static_cast<long>(r.At()), data.begin() + static_cast<long>(r.At() + size));
      haveBitmaps = r.ok() && font.bitmaps_.size() == size;
    } else if (type == Encodings) {
      font.minByte2_ = r.I16();
      font.maxByte2_ = r.I16();
      font.minByte1_ = r.I16();
      font.maxByte1_ = r.I16();
      r.I16();  // default character
      const long n = static_cast<long>(font.maxByte2_ - font.minByte2_ + 1) * (font.maxByte1_ - font.minByte1_ + 1);
      // One glyph index for each cell of the byte1 by byte2 rectangle, row by row; GlyphOf
      // computes its slot in the same order.
      for (long i = 0; i < n && r.ok(); ++i) font.encoding_.push_back(r.U16());
      haveEncodings = r.ok() && n > 0;
    }
  }
  if (!header.ok() || !haveMetrics || !haveBitmaps || !haveEncodings) {
    error = path + ": a PCF table is missing or cut short";
    return std::nullopt;
  }
  return font;
}

std::optional<Glyph> PcfFont::GlyphOf(uint32_t code) const {
  const int b1 = static_cast<int>(code >> 8), b2 = static_cast<int>(code & 0xFF);
  if (b1 < minByte1_ || b1 > maxByte1_ || b2 < minByte2_ || b2 > maxByte2_) return std::nullopt;
  // With both ranges 0 to 255, U+30A2 splits into 0x30 and 0xA2 and lands in slot 48 * 256 + 162 =
  // 12450.
  const size_t slot = static_cast<size_t>((b1 - minByte1_) * (maxByte2_ - minByte2_ + 1) + (b2 - minByte2_));
  const uint16_t index = encoding_[slot];
  // 0xFFFF marks a code without a glyph. Metrics and offsets come from separate tables with their
  // own counts, so the index is checked against both.
  if (index == 0xFFFF || index >= metrics_.size() || index >= offsets_.size()) return std::nullopt;
  const Metrics& m = metrics_[index];
  Glyph g;
  g.left = m.left;
  g.ascent = m.ascent;
  g.width = m.right - m.left;
  g.height = m.ascent + m.descent;
  // A glyph without ink, such as a space, counts as found but has no rows.
  if (g.width <= 0 || g.height <= 0) return g;
  const int pad = 1 << (bitmapFormat_ & 3);
  // Whole bytes first, then rounded up to the padding: 10 pixels need 2 bytes, which a padding of
  // 4 makes 4.
  const int rowBytes = ((g.width + 7) / 8 + pad - 1) / pad * pad;
  const bool msbFirst = (bitmapFormat_ & MostSignificantBitFirst) != 0;
  for (int y = 0; y < g.height; ++y) {
    std::vector<bool> row(static_cast<size_t>(g.width));
    for (int x = 0; x < g.width; ++x) {
      const size_t at = offsets_[index] + static_cast<size_t>(y * rowBytes + x / 8);
      // Offsets come unchecked from the file, so each byte position is tested before use.
      if (at >= bitmaps_.size()) return std::nullopt;
      const int bit = msbFirst ? 7 - (x % 8) : x % 8;
      row[static_cast<size_t>(x)] = (bitmaps_[at] >> bit) & 1;
    }
    g.rows.push_back(std::move(row));
  }
  return g;
}

}  // namespace fontbitmap
