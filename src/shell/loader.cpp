#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "player.h"
#include "shell/ending.h"
#include "shell/shell.h"
#include "shell/tempfiles.h"

namespace fs = std::filesystem;

namespace zavik {

namespace {

constexpr uint32_t SignatureLoadable = 0x454D454B;   // "KEME"
constexpr uint32_t SignatureCompressed = 0x4956415A;  // "ZAVI"
constexpr int64_t MaxDataSize = int64_t{1} << 30;
const char* const NotExecutable = "ZAVIK実行ファイルではありません";

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

std::vector<uint8_t> ReadWholeFile(Player& p, const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    const std::string why = path + ": " + std::strerror(errno);
    MessageBox(p, "ファイルを開けません\n" + why, BoxIcon::Exclamation);
    EndAtOnce(p, "cannot open image " + why);
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) {
    MessageBox(p, "ファイルを読めません\n" + path, BoxIcon::Exclamation);
    EndAtOnce(p, "cannot read image " + path);
  }
  return bytes;
}

[[noreturn]] void RefuseImage(Player& p, const std::string& why) {
  MessageBox(p, NotExecutable, BoxIcon::Exclamation);
  EndAtOnce(p, "not a ZAVIK executable: " + p.sh.ImagePath + " (" + why + ")");
}

// dekomp: the player's folder first, then PATH.
std::string DekompProgram(const Player& p) {
  const std::string local = p.sh.ProgramFolder + "dekomp";
  std::error_code ec;
  if (fs::exists(local, ec) && !fs::is_directory(local, ec)) return local;
  return "dekomp";
}

// Has dekomp write a restored copy of `input` to the run's restored-image path, and waits
// for it: until the tool has written something (at most 5 seconds), and at least 1 second.
void Restore(Player& p, const std::string& input) {
  const std::string restored = p.sh.TempFolder + ProgramName(p.sh) + "_" + p.sh.TempTag + ".bin";
  std::string error;
  if (input != restored) {
    // Created here, exclusively and private to the user, so the tool writes into our own
    // file and never through a link planted at the predictable name.
    if (!WritePrivateFile(restored, {}, error)) {
      MessageBox(p, "展開ファイルを作成できません\n" + error, BoxIcon::Exclamation);
      EndAtOnce(p, "cannot create the restored image " + error);
    }
  }
  const std::vector<std::string> args = {"-restore", "in:" + input, "out:" + restored};
  if (!p.host.StartProcess(DekompProgram(p), args, error)) {
    MessageBox(p, "展開ツール dekomp を起動できません\n" + error, BoxIcon::Exclamation);
    EndAtOnce(p, "cannot start dekomp: " + error);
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

void LoadImage(Player& p) {
  // A compressed image is restored once; a restored copy that is compressed again gets
  // one more round, with the copy as input and output.
  for (int round = 0;; ++round) {
    std::vector<uint8_t> bytes = ReadWholeFile(p, p.sh.ImagePath);
    if (bytes.size() < 24) RefuseImage(p, "shorter than 24 bytes");
    const uint32_t signature = Le32(bytes, 8);
    if (signature == SignatureCompressed) {
      if (round >= 2) {
        MessageBox(p, "圧縮実行ファイルを展開できませんでした。", BoxIcon::Exclamation);
        EndAtOnce(p, "dekomp left a compressed image: " + p.sh.ImagePath);
      }
      Restore(p, p.sh.ImagePath);
      continue;
    }
    if (signature != SignatureLoadable) RefuseImage(p, "bad signature");
    const int32_t part1 = static_cast<int32_t>(Le32(bytes, 16));
    const int32_t part2 = static_cast<int32_t>(Le32(bytes, 20));
    const int32_t dataSize = static_cast<int32_t>(static_cast<uint32_t>(part1) + static_cast<uint32_t>(part2));
    if (dataSize < 1 || dataSize > MaxDataSize) RefuseImage(p, "data size " + std::to_string(dataSize));
    if (bytes.size() > static_cast<size_t>(MaxDataSize)) RefuseImage(p, "image larger than 1 GiB");

    Machine& m = p.m;
    m.Regs.fill(0);
    m.SegRegs = {15, 7, 15, 15, 15, 39};
    m.EIP = 0;
    m.CodeMemory.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
    m.DataMemory.Zeroed(static_cast<uint32_t>(dataSize));
    return;
  }
}

}  // namespace zavik
