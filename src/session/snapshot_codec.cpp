// State files: the header, the zlib-compressed payload of sections, and the checks that a
// file must pass before anything of it is used. The payload is the state's layout
// (snapshot_layout.cpp) through the byte archives.
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>

#include "console/system.h"
#include "core/archive_bytes.h"
#include "core/byte_stream.h"
#include "core/cpu.h"
#include "services/guestname.h"
#include "session/snapshot.h"

namespace zavik {

namespace {

constexpr char Magic[8] = {'Z', 'A', 'V', 'I', 'K', 'S', 'T', '\x1A'};
constexpr uint32_t FlagLog = 1;
constexpr size_t HeaderLength = 8 + 4 + 4 + 32 + 8 + 8;
constexpr size_t TrailerLength = 4;

// The largest data memory an image may declare (the loader refuses larger ones).
constexpr uint64_t MaxImageDataSize = uint64_t{1} << 30;
// zlib never inflates a stream to more than 1032 times its length.
constexpr uint64_t MaxInflateRatio = 1032;

// Bounds on the parts of a payload whose length is not fixed: a section's tag and length,
// a window's fields besides its caption and pixels, a module file's record, and the log,
// which keeps to its ceiling in memory (and takes at most 17 bytes more for a line than
// the line takes there) but for its newest entry, whose text a state holds up to 16 MiB.
constexpr uint64_t SectionHead = 8;
constexpr uint64_t WindowFieldsAtMost = 256;
constexpr uint64_t ModuleFileRecord = 4 + 1 + 8 + 32;
constexpr uint64_t MaxSavedLog = 2 * uint64_t{Log::DefaultCeilingBytes} + (uint64_t{16} << 20);

// The payload of a state without texts, windows, log or data memory: every fixed field.
uint64_t FixedPayloadLength() {
  PlayerState empty;
  std::vector<ModuleFileShot> none;
  ArchiveWriter out;
  SerializeState(out, {empty.machine, empty.console, false, empty.services, empty.display, empty.shell, empty.clock, none});
  return out.Output().size();
}

// The longest payload a state of an image with `dataSize` bytes of data memory can have.
uint64_t MaxPayloadLength(uint64_t dataSize) {
  static const uint64_t fixed = FixedPayloadLength();
  const uint64_t modules = std::tuple_size_v<decltype(Services::ModuleTable)>;
  const uint64_t texts = (2 + modules) * (4 + uint64_t{MaxSavedText});  // caption, module paths, image path
  const uint64_t window = SectionHead + WindowFieldsAtMost + 4 + MaxSavedText + uint64_t{MaxSurfaceSide} * MaxSurfaceSide * 4;
  return fixed + dataSize + texts + modules * ModuleFileRecord + WindowSlots * window + SectionHead + MaxSavedLog;
}

uint64_t MaxFileLength(uint64_t payload) {
  return HeaderLength + compressBound(static_cast<uLong>(payload)) + TrailerLength;
}

uint32_t Crc(const uint8_t* data, size_t length) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt: feed large inputs in pieces.
  while (length > 0) {
    const auto n = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
    crc = crc32(crc, data, n);
    data += n;
    length -= n;
  }
  return static_cast<uint32_t>(crc);
}

// ---- writing -----------------------------------------------------------------------------

// The same stream as compress2 gives, into a buffer that grows as the stream needs it: a
// state packs to a small part of its payload, and a buffer of the payload's whole bound,
// zeroed, would be a megabyte written and given back for every rewind state.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& raw, int level) {
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) return {};
  const size_t bound = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(std::min<size_t>(bound, size_t{64} << 10));
  // zlib takes lengths as uInt: the input goes in pieces, as compress2 feeds it.
  constexpr size_t Piece = std::numeric_limits<uInt>::max();
  const uint8_t* next = raw.data();
  size_t left = raw.size();
  size_t written = 0;
  int result = Z_OK;
  while (result == Z_OK) {
    if (written == packed.size()) packed.resize(std::min(bound, 2 * packed.size()));
    z.next_out = packed.data() + written;
    z.avail_out = static_cast<uInt>(std::min(Piece, packed.size() - written));
    if (z.avail_in == 0) {
      z.next_in = const_cast<Bytef*>(next);
      z.avail_in = static_cast<uInt>(std::min(Piece, left));
      next += z.avail_in;
      left -= z.avail_in;
    }
    const uInt room = z.avail_out;
    result = deflate(&z, left > 0 ? Z_NO_FLUSH : Z_FINISH);
    written += room - z.avail_out;
  }
  packed.resize(written);
  deflateEnd(&z);
  if (result != Z_STREAM_END) return {};
  return packed;
}

// ---- reading -----------------------------------------------------------------------------

// Inflates exactly `rawLength` bytes from the whole of `packed`. The output grows as the
// stream gives it, so a header that claims much more than the stream holds takes no memory.
bool Inflate(const uint8_t* packed, size_t packedLength, uint64_t rawLength, std::vector<uint8_t>& raw) {
  raw.clear();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(packed);
  z.avail_in = static_cast<uInt>(packedLength);
  std::vector<uint8_t> chunk(1 << 16);
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    result = inflate(&z, Z_NO_FLUSH);
    const size_t produced = chunk.size() - z.avail_out;
    if (raw.size() + produced > rawLength) {
      result = Z_DATA_ERROR;
      break;
    }
    // Grown by doubling, but never past the length the header gives.
    if (raw.size() + produced > raw.capacity())
      raw.reserve(static_cast<size_t>(std::min<uint64_t>(rawLength, std::max(raw.size() + produced, 2 * raw.capacity()))));
    raw.insert(raw.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(produced));
  }
  const bool whole = result == Z_STREAM_END && z.avail_in == 0 && raw.size() == rawLength;
  inflateEnd(&z);
  return whole;
}

// A path as one line of a message: control bytes shown as '?'.
std::string Shown(std::string path) {
  for (char& c : path)
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = '?';
  return path;
}

// True when the running player has this module file attached already (one the user
// picked, say, which a rewind or a state of the same session names again).
bool Attached(const System& p, const std::string& path) {
  for (const ModuleEntry& entry : p.svc.ModuleTable)
    if (entry.Path == path) return true;
  return false;
}

// The module files a state attaches are opened as the application's own names are: a plain
// name in the image's folder, never through a link; or they are attached to the player
// already. "" when every one is; else why not.
std::string RefusedModulePath(const System& p, const Services& s) {
  for (const ModuleEntry& entry : s.ModuleTable) {
    if (entry.Path.empty() || Attached(p, entry.Path)) continue;
    if (!IsGuestFilePath(p, entry.Path))
      return "the state names a module file outside the image's folder: " + Shown(entry.Path);
    struct stat st {};
    if (::lstat(entry.Path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      return "the state names a module file that is a symbolic link: " + Shown(entry.Path);
  }
  return "";
}

}  // namespace

uint64_t MaxStateFileLength(uint64_t dataSize) { return MaxFileLength(MaxPayloadLength(dataSize)); }
uint64_t MaxStateFileLength() { return MaxStateFileLength(MaxImageDataSize); }

std::vector<uint8_t> SaveState(const System& p, const HostClock& clock, const SaveOptions& options) {
  ArchiveWriter payload;
  WriteState(payload, p, clock, options);
  const std::vector<uint8_t>& raw = payload.Output();
  const std::vector<uint8_t> packed = Compress(raw, options.compression);
  const Digest image = ImageDigest(p);
  ByteWriter w;
  w.Raw(reinterpret_cast<const uint8_t*>(Magic), sizeof Magic);
  w.U32(StateVersion);
  w.U32(options.withLog ? FlagLog : 0);
  w.Raw(image.data(), image.size());
  w.U64(raw.size());
  w.U64(packed.size());
  w.Raw(packed.data(), packed.size());
  w.U32(Crc(w.Bytes().data(), w.Bytes().size()));
  return std::move(w.Bytes());
}

bool DecodeState(const System& p, const uint8_t* bytes, size_t length, PlayerState& out, std::string& error) {
  if (length < sizeof Magic || std::memcmp(bytes, Magic, sizeof Magic) != 0) {
    error = "not a state file";
    return false;
  }
  ByteReader header(bytes + sizeof Magic, length - sizeof Magic);
  const uint32_t version = header.U32();
  const uint32_t flags = header.U32();
  Digest image{};
  if (const uint8_t* d = header.Take(image.size())) std::memcpy(image.data(), d, image.size());
  const uint64_t rawLength = header.U64();
  const uint64_t packedLength = header.U64();
  if (!header.Ok()) {
    error = "the state file is truncated";
    return false;
  }
  if (version != StateVersion) {
    error = "a state of version " + std::to_string(version) + "; this player reads version " +
            std::to_string(StateVersion);
    return false;
  }
  if (packedLength > std::numeric_limits<uInt>::max() || packedLength > length - HeaderLength || length - HeaderLength - packedLength < TrailerLength) {
    error = "the state file is truncated";
    return false;
  }
  // The payload's length is bounded before anything is inflated: by what the compressed
  // bytes can give, and by what a state of this image can hold.
  const uint64_t dataSize = p.cpu.DataMemory.size;
  if (rawLength > packedLength * MaxInflateRatio) {
    error = "the state file is damaged (its header gives a payload of " + std::to_string(rawLength) +
            " bytes, more than its " + std::to_string(packedLength) + " compressed bytes can hold)";
    return false;
  }
  if (rawLength > MaxPayloadLength(dataSize)) {
    error = "the state file is damaged (its header gives a payload of " + std::to_string(rawLength) +
            " bytes; a state of this image holds at most " + std::to_string(MaxPayloadLength(dataSize)) + ")";
    return false;
  }
  const size_t bodyEnd = HeaderLength + static_cast<size_t>(packedLength);
  ByteReader trailer(bytes + bodyEnd, length - bodyEnd);
  const uint32_t crc = trailer.U32();
  if (!trailer.AtEnd() || crc != Crc(bytes, bodyEnd) || (flags & ~FlagLog) != 0) {
    error = "the state file is damaged (its check sum does not match)";
    return false;
  }
  if (image != ImageDigest(p)) {
    error = "the state belongs to another image";
    return false;
  }
  std::vector<uint8_t> raw;
  if (!Inflate(bytes + HeaderLength, static_cast<size_t>(packedLength), rawLength, raw)) {
    error = "the state file is damaged (it does not decompress)";
    return false;
  }
  out.image = image;
  out.hasLog = (flags & FlagLog) != 0;
  // A memory is read at its own size: the image's.
  out.machine.DataMemory.Zeroed(static_cast<uint32_t>(dataSize));
  ArchiveReader payload(raw);
  SerializeState(payload, out.Parts());
  if (payload.Ok() && !payload.AtEnd()) payload.Fail("unknown data after the last section");
  if (!payload.Ok()) {
    error = "the state file is damaged (" + payload.Error() + ")";
    return false;
  }
  error = RefusedModulePath(p, out.services);
  return error.empty();
}

}  // namespace zavik
