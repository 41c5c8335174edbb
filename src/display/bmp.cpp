/*
 * Turns the bytes of a bitmap file into pixels of a Surface. ReadBmpInto loads the file whole and
 * hands it to DecodeBmpInto, where ReadHeader checks the headers and gathers size, masks and
 * palette. The pixel area is then measured against the bytes present, and PixelAt converts one
 * pixel at a time. PixelAt and Le check no bounds themselves, so those checks must come first.
 * Every refusal happens before the first write to the surface, which leaves it unchanged on
 * failure.
 */
#include "display/bmp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zavik {

namespace {

// Bitmaps larger than this are refused before anything is allocated for them.
constexpr int64_t MaxFileBytes = 64 << 20;
constexpr int64_t MaxSide = 1 << 15;

constexpr uint32_t PlainPixels = 0;
constexpr uint32_t BitFields = 3;

// Little-endian: the loop starts at the last byte, so bytes 34 12 give 0x1234. The caller must
// ensure that `at + bytes` lies within `b`.
uint32_t Le(std::string_view b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(b[at + k]);
  return v;
}

// One colour channel given by a bit mask, scaled to 8 bits.
struct Channel {
  // For mask 0x7C00 the shift is 10 and the width 5 bits. A zero mask keeps 0 bits, and the early
  // return spares it a search for a set bit that would not end.
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (m == 0) return;
    while (!((m >> shift) & 1)) ++shift;
    while (bits < 32 - shift && ((m >> (shift + bits)) & 1)) ++bits;
  }
  int Value(uint32_t pixel) const {
    if (bits == 0) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<int>(v >> (bits - 8));
    // Rounds to the nearest step, so that the full value reaches 255: with 5 bits, 16 becomes (16
    // * 255 + 15) / 31 = 132 and 31 becomes 255.
    const uint32_t top = (1u << bits) - 1;
    return static_cast<int>((v * 255 + top / 2) / top);
  }
};

// After ReadHeader the height is positive and `topDown` holds its former sign. The masks stay zero
// for 24-bit and palette pictures, which do not use them.
struct Header {
  int64_t width = 0, height = 0;
  bool topDown = false;
  int bitCount = 0;
  uint32_t compression = PlainPixels;
  size_t pixelsAt = 0;
  std::array<uint32_t, 3> masks{};  // red, green, blue
  std::vector<Rgb> palette;
};

std::optional<Header> ReadHeader(std::string_view f) {
  // 26 bytes are the 14-byte file header plus the smallest info header (12), so the fixed reads of
  // that form stay inside.
  if (f.size() < 26 || f[0] != 'B' || f[1] != 'M') return std::nullopt;
  Header h;
  h.pixelsAt = Le(f, 10, 4);
  const uint32_t infoSize = Le(f, 14, 4);
  // Added in 64 bits, since a huge `infoSize` would wrap in 32 and pass.
  if (infoSize < 12 || 14 + static_cast<uint64_t>(infoSize) > f.size()) return std::nullopt;
  int paletteEntry = 4;
  uint32_t colours = 0;
  if (infoSize == 12) {  // the OS/2 core header
    h.width = Le(f, 18, 2);
    h.height = Le(f, 20, 2);
    h.bitCount = static_cast<int>(Le(f, 24, 2));
    paletteEntry = 3;
  } else {
    if (infoSize < 40) return std::nullopt;
    h.width = static_cast<int32_t>(Le(f, 18, 4));
    h.height = static_cast<int32_t>(Le(f, 22, 4));
    h.bitCount = static_cast<int>(Le(f, 28, 2));
    h.compression = Le(f, 30, 4);
    colours = Le(f, 46, 4);
  }
  // Held in 64 bits, so even the lowest 32-bit height can be negated.
  if (h.height < 0) {
    h.topDown = true;
    h.height = -h.height;
  }
  if (h.width <= 0 || h.height <= 0 || h.width > MaxSide || h.height > MaxSide) return std::nullopt;
  const bool indexed = h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8;
  if (!indexed && h.bitCount != 16 && h.bitCount != 24 && h.bitCount != 32) return std::nullopt;
  if (h.compression == BitFields) {
    if (h.bitCount != 16 && h.bitCount != 32) return std::nullopt;
    // The masks follow a 40-byte header, or sit inside a larger one at the same place.
    if (14 + 40 + 12 > f.size()) return std::nullopt;
    for (int k = 0; k < 3; ++k) h.masks[k] = Le(f, 54 + 4 * k, 4);
  } else if (h.compression != PlainPixels) {
    return std::nullopt;
  } else if (h.bitCount == 16) {
    h.masks = {0x7C00, 0x03E0, 0x001F};
  } else if (h.bitCount == 32) {
    h.masks = {0xFF0000, 0x00FF00, 0x0000FF};
  }
  if (indexed) {
    const uint32_t most = 1u << h.bitCount;
    // A count of 0 means a full palette; a larger count is cut to what the index bits can reach,
    // such as 16 for 4 bits.
    const uint32_t n = colours == 0 || colours > most ? most : colours;
    const size_t at = 14 + infoSize + (h.compression == BitFields && infoSize == 40 ? 12 : 0);
    // Stops at the end of the file, so the palette may be shorter than `n`; PixelAt gives 0 for an
    // index beyond it.
    for (uint32_t k = 0; k < n && at + (k + 1) * paletteEntry <= f.size(); ++k) {
      const size_t e = at + k * paletteEntry;
      h.palette.push_back(MakeRgb(static_cast<uint8_t>(f[e + 2]), static_cast<uint8_t>(f[e + 1]),
                                  static_cast<uint8_t>(f[e])));
    }
  }
  return h;
}

// The colour of pixel x of a stored row.
Rgb PixelAt(const Header& h, const Channel (&ch)[3], std::string_view row, int64_t x) {
  switch (h.bitCount) {
    case 1:
    case 4:
    case 8: {
      const int64_t bit = x * h.bitCount;
      const auto byte = static_cast<uint8_t>(row[static_cast<size_t>(bit / 8)]);
      // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
      const uint32_t index = (byte >> (8 - h.bitCount - bit % 8)) & ((1u << h.bitCount) - 1);
      return index < h.palette.size() ? h.palette[index] : 0;
    }
    case 24: {
      const size_t at = static_cast<size_t>(3 * x);
      return MakeRgb(static_cast<uint8_t>(row[at + 2]), static_cast<uint8_t>(row[at + 1]), static_cast<uint8_t>(row[at]));
    }
    default: {
      const uint32_t v = Le(row, static_cast<size_t>(x * (h.bitCount / 8)), h.bitCount / 8);
      return MakeRgb(ch[0].Value(v), ch[1].Value(v), ch[2].Value(v));
    }
  }
}

// Owns the descriptor and closes it on every return path; a copy would close the same number
// twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The bytes of a regular file of at most MaxFileBytes, opened without blocking (a FIFO
// never holds up the start) and checked before anything is allocated.
std::optional<std::string> ReadSmallFile(const std::string& path) {
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  // Asks the open descriptor, not the path, so the checks concern the very file that is read.
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxFileBytes)
    return std::nullopt;
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // Drops the unread tail if the file ended early; DecodeBmpInto then judges the shorter content.
  bytes.resize(got);
  return bytes;
}

}  // namespace

bool DecodeBmpInto(std::string_view file, Surface& into) {
  const std::optional<Header> header = ReadHeader(file);
  if (!header) return false;
  const Header& h = *header;
  // Rows are padded to 4 bytes: 10 pixels of 24 bits fill 30 bytes and take 32.
  const int64_t stride = (h.width * h.bitCount + 31) / 32 * 4;
  // The offset is tested first because the unsigned subtraction after it would wrap. MaxSide keeps
  // the product far within 64 bits.
  if (h.pixelsAt > file.size() || stride * h.height > static_cast<int64_t>(file.size() - h.pixelsAt)) return false;
  const Channel ch[3] = {Channel(h.masks[0]), Channel(h.masks[1]), Channel(h.masks[2])};
  const int w = static_cast<int>(std::min<int64_t>(h.width, into.Width()));
  const int rows = static_cast<int>(std::min<int64_t>(h.height, into.Height()));
  for (int y = 0; y < rows; ++y) {
    // Bottom-up files store the last row first: with height 3, y = 0 reads stored row 2.
    const int64_t stored = h.topDown ? y : h.height - 1 - y;
    const std::string_view row = file.substr(h.pixelsAt + static_cast<size_t>(stored * stride), static_cast<size_t>(stride));
    uint32_t* out = into.Row(y);
    for (int x = 0; x < w; ++x) out[x] = OpaquePixel(PixelAt(h, ch, row, x));
  }
  into.Touch();
  return true;
}

bool ReadBmpInto(const std::string& path, Surface& into) {
  const std::optional<std::string> bytes = ReadSmallFile(path);
  return bytes && DecodeBmpInto(*bytes, into);
}

}  // namespace zavik
