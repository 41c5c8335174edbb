#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "console/system.h"
#include "core/cpu.h"
#include "core/decoder.h"
#include "core/profile.h"
#include "services/regularfile.h"
#include "shell/ending.h"
#include "shell/shell.h"
#include "shell/state.h"
#include "shell/tempfiles.h"

namespace fs = std::filesystem;

namespace zavik {

namespace {

constexpr uint32_t SignatureLoadable = 0x454D454B;   // "KEME"
constexpr uint32_t SignatureCompressed = 0x4956415A;  // "ZAVI"
constexpr int64_t MaxDataSize = int64_t{1} << 30;
const char* const NotExecutable = "ZAVIK実行ファイルではありません";

constexpr int64_t HeaderSize = 24;

uint32_t Le32(const uint8_t* b) {
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// The image file, opened as a regular file (a folder, a FIFO or a device is refused
// before anything is read from it).
RegularFile OpenImage(System& p, const std::string& path) {
  RegularFile f = OpenRegularFile(path, O_RDONLY);
  if (!f) {
    const std::string why = path + ": " + f.why;
    EndAtOnceWithBox(p, "ファイルを開けません\n" + why, BoxIcon::Exclamation,
                     "cannot open image " + why);
  }
  return f;
}

// Reads `count` bytes at `position` of the image; a read error ends the program. Returns
// how many bytes there were (fewer when the file has shrunk since it was opened).
int64_t ReadImage(System& p, const RegularFile& f, int64_t position, uint8_t* into, int64_t count) {
  const int64_t n = ReadAt(f.fd.get(), position, into, count);
  if (n < 0) {
    const std::string path = p.sh.ImagePath;
    EndAtOnceWithBox(p, "ファイルを読めません\n" + path, BoxIcon::Exclamation,
                     "cannot read image " + path + ": " + std::strerror(errno));
  }
  return n;
}

[[noreturn]] void RefuseImage(System& p, const std::string& why) {
  EndAtOnceWithBox(p, NotExecutable, BoxIcon::Exclamation,
                   "not a ZAVIK executable: " + p.sh.ImagePath + " (" + why + ")");
}

[[noreturn]] void RefuseProfile(System& p, const std::string& why) {
  EndAtOnceWithBox(p, "対応していないプロファイルの実行ファイルです\n" + why, BoxIcon::Exclamation,
                   "unsupported image profile: " + p.sh.ImagePath + " (" + why + ")");
}

// The profile the header names (core/profile.h); a marker this player cannot run by is
// refused before anything is loaded. Only an image with the marker has its descriptor read.
ImageProfile ProfileOf(System& p, const RegularFile& file, const std::array<uint8_t, HeaderSize>& header) {
  const auto size = static_cast<uint64_t>(file.size);
  ImageProfile profile = ReadImageProfile(header, size);
  if (profile.kind == ImageProfile::Kind::BadDescriptor && file.size >= DescriptorEnd) {
    std::array<uint8_t, DescriptorEnd> head{};
    std::copy(header.begin(), header.end(), head.begin());
    const int64_t more = DescriptorEnd - HeaderSize;
    if (ReadImage(p, file, HeaderSize, head.data() + HeaderSize, more) == more) profile = ReadImageProfile(head, size);
  }
  if (profile.kind == ImageProfile::Kind::UnknownVersion || profile.kind == ImageProfile::Kind::BadDescriptor)
    RefuseProfile(p, profile.problem);
  return profile;
}

// The 80386 profile's flat address space (docs/profiles.md). Code memory is the whole file
// at flat addresses [0, file size); the data image sits in the file at dataBase, which is
// also its flat address, so the start-up code's copy of it into data memory keeps every
// address. Data memory is indexed by the flat address directly: the header's first data
// part covers [0, dataBase + data + .bss) (the part below dataBase is unused), the second
// part is the stack above it. A flat address below dataBase names code, any other data.
// The stack guard keeps pushes at or above the end of the first part; ESP starts at the
// top of data memory.
void PlaceProfileImage(System& p, const ImageProfile& profile, int64_t fileSize, int32_t part1, int32_t dataSize) {
  if (profile.dataBase > fileSize)
    RefuseProfile(p, "the data base " + std::to_string(profile.dataBase) + " lies past the end of the image");
  if (part1 < 0 || static_cast<uint32_t>(part1) < profile.dataBase)
    RefuseProfile(p, "the first data part " + std::to_string(part1) + " ends below the data base " +
                         std::to_string(profile.dataBase));
  Cpu& m = p.cpu;
  m.DataBase = profile.dataBase;
  m.StackLimit = static_cast<uint32_t>(part1);
  SetReg32(m, ESP, static_cast<uint32_t>(dataSize));
}

// dekomp: the player's folder first, then PATH.
std::string DekompProgram(const System& p) {
  const std::string local = p.sh.ProgramFolder + "dekomp";
  std::error_code ec;
  if (fs::exists(local, ec) && !fs::is_directory(local, ec)) return local;
  return "dekomp";
}

// Has dekomp write a restored copy of `input` to the run's restored-image path, and waits
// for it: until the tool has written something (at most 5 seconds), and at least 1 second.
void Restore(System& p, const std::string& input) {
  const std::string restored = p.sh.TempFolder + ProgramName(p.sh) + "_" + p.sh.TempTag + ".bin";
  std::string error;
  if (input != restored) {
    // Created here, exclusively and private to the user, so the tool writes into our own
    // file and never through a link planted at the predictable name.
    if (!WritePrivateFile(restored, {}, error)) {
      EndAtOnceWithBox(p, "展開ファイルを作成できません\n" + error, BoxIcon::Exclamation,
                       "cannot create the restored image " + error);
    }
  }
  const std::vector<std::string> args = {"-restore", "in:" + input, "out:" + restored};
  if (!p.host.StartProcess(DekompProgram(p), args, error)) {
    EndAtOnceWithBox(p, "展開ツール dekomp を起動できません\n" + error, BoxIcon::Exclamation,
                     "cannot start dekomp: " + error);
  }
  Yield(p);
  Yield(p);
  p.sh.ImagePath = restored;
  p.sh.ImageRestored = true;

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto elapsed = [&] { return Clock::now() - start; };
  std::error_code ec;
  while (elapsed() < std::chrono::seconds(5)) {
    // The file is ours from the start, so "it can be opened" means the tool has written to
    // it. A restored copy restored again already holds bytes: the minimum wait applies.
    if (input == restored) break;
    if (fs::file_size(restored, ec) > 0 && !ec) break;
    Yield(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  while (elapsed() < std::chrono::seconds(1)) {
    Yield(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

void LoadImage(System& p) {
  // A compressed image is restored once; a restored copy that is compressed again gets
  // one more round, with the copy as input and output.
  for (int round = 0;; ++round) {
    const RegularFile file = OpenImage(p, p.sh.ImagePath);
    std::array<uint8_t, HeaderSize> header{};
    if (file.size < HeaderSize || ReadImage(p, file, 0, header.data(), HeaderSize) < HeaderSize)
      RefuseImage(p, "shorter than 24 bytes");
    const uint32_t signature = Le32(&header[8]);
    if (signature == SignatureCompressed) {
      if (round >= 2) {
        EndAtOnceWithBox(p, "圧縮実行ファイルを展開できませんでした。", BoxIcon::Exclamation,
                         "dekomp left a compressed image: " + p.sh.ImagePath);
      }
      Restore(p, p.sh.ImagePath);
      continue;
    }
    if (signature != SignatureLoadable) RefuseImage(p, "bad signature");
    const int32_t part1 = static_cast<int32_t>(Le32(&header[16]));
    const int32_t part2 = static_cast<int32_t>(Le32(&header[20]));
    const int32_t dataSize = static_cast<int32_t>(static_cast<uint32_t>(part1) + static_cast<uint32_t>(part2));
    if (dataSize < 1 || dataSize > MaxDataSize) RefuseImage(p, "data size " + std::to_string(dataSize));
    if (file.size > MaxDataSize) RefuseImage(p, "image larger than 1 GiB");
    const ImageProfile profile = ProfileOf(p, file, header);

    Cpu& m = p.cpu;
    m.Regs.fill(0);
    m.SegRegs = {15, 7, 15, 15, 15, 39};
    m.EIP = 0;
    m.DataBase = 0;
    m.StackLimit = 0;
    SelectProfile(m, profile.kind == ImageProfile::Kind::I386 ? Profile::I386 : Profile::Legacy);
    if (m.profile == Profile::I386) PlaceProfileImage(p, profile, file.size, part1, dataSize);
    // The previous run's arrays go first, so that a reload never holds two images; the
    // file is read straight into code memory.
    m.CodeMemory = GuestMemory{};
    m.DataMemory = GuestMemory{};
    m.CodeMemory.Zeroed(static_cast<uint32_t>(file.size));
    m.CodeMemory.size = static_cast<uint32_t>(ReadImage(p, file, 0, m.CodeMemory.data(), file.size));
    m.DataMemory.Zeroed(static_cast<uint32_t>(dataSize));
    return;
  }
}

}  // namespace zavik
