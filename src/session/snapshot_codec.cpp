// State files: the header, the zlib-compressed payload of sections, and the checks that a
// file must pass before anything of it is used. The payload is the state's layout
// (snapshot_layout.cpp) through the byte archives.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "console/system.h"
#include "core/archive_bytes.h"
#include "core/byte_stream.h"
#include "core/cpu.h"
#include "session/snapshot.h"

namespace zavik {

namespace {

constexpr char Magic[8] = {'Z', 'A', 'V', 'I', 'K', 'S', 'T', '\x1A'};
constexpr uint32_t FlagLog = 1;
constexpr size_t HeaderLength = 8 + 4 + 4 + 32 + 8 + 8;
constexpr size_t TrailerLength = 4;
constexpr uint64_t MaxPayloadBesidesMemory =
    uint64_t{WindowSlots} * (uint64_t{MaxSurfaceSide} * MaxSurfaceSide * 4 + MaxSavedText) + (uint64_t{1} << 32);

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

std::vector<uint8_t> Compress(const std::vector<uint8_t>& raw, int level) {
  uLongf packedLength = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedLength);
  if (compress2(packed.data(), &packedLength, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
    return {};
  packed.resize(packedLength);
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
    raw.insert(raw.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(produced));
  }
  const bool whole = result == Z_STREAM_END && z.avail_in == 0 && raw.size() == rawLength;
  inflateEnd(&z);
  return whole;
}

}  // namespace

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
  const uint32_t dataSize = p.cpu.DataMemory.size;
  if (rawLength > dataSize + MaxPayloadBesidesMemory) {
    error = "the state file is damaged (its payload is too large)";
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
  out.machine.DataMemory.Zeroed(dataSize);
  ArchiveReader payload(raw);
  SerializeState(payload, out.Parts());
  if (payload.Ok() && !payload.AtEnd()) payload.Fail("unknown data after the last section");
  if (!payload.Ok()) {
    error = "the state file is damaged (" + payload.Error() + ")";
    return false;
  }
  return true;
}

}  // namespace zavik
