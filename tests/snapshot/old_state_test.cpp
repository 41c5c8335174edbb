// State files written by an earlier build (fixtures/README.md) load into the player of
// today and go on to the end that build reached: the same registers, data memory, window
// and state. Every field reads as that build read it, a state written again is its
// payload byte for byte, and a recording's end digests keep their values.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QImage>
#include <QProcess>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "core/archive_fields.h"
#include "core/byte_stream.h"
#include "session/record.h"
#include "session/snapshot.h"
#include "support/testkit.h"

namespace zavik {
namespace {

const std::string Fixtures = std::string(ZAVIK_SOURCE_DIR) + "/tests/snapshot/fixtures/";
const std::string Image = Fixtures + "demo.bin";
// SHA-256 of the data memory at the end of the fixtures' run, as the earlier build wrote it.
constexpr const char* EndDataDigest = "acf30fc4fe1c0168b885a8cd487c28ed9bdf322a148ca9c25c997f60196de915";

using test::Slurp;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A state file taken apart: the header's version, flags and image, and the payload's
// sections by tag (the window sections numbered in order).
struct StateFile {
  uint32_t version = 0, flags = 0;
  Digest image{};
  std::map<std::string, std::vector<uint8_t>> sections;
};

StateFile Open(const std::vector<uint8_t>& file) {
  StateFile s;
  ByteReader header(file.data() + 8, file.size() - 8);
  s.version = header.U32();
  s.flags = header.U32();
  std::memcpy(s.image.data(), header.Take(32), 32);
  const uint64_t rawLength = header.U64();
  const uint64_t packedLength = header.U64();
  std::vector<uint8_t> raw(rawLength);
  uLongf length = static_cast<uLongf>(rawLength);
  EXPECT_EQ(uncompress(raw.data(), &length, header.Take(packedLength), static_cast<uLong>(packedLength)), Z_OK);
  ByteReader payload(raw.data(), raw.size());
  int windows = 0;
  while (payload.Ok() && !payload.AtEnd()) {
    std::string tag = payload.PeekTag();
    const uint8_t* at = payload.Take(4);
    const uint32_t size = payload.U32();
    if (!at || !payload.Ok()) break;
    if (tag == "WIND") tag += std::to_string(windows++);
    const uint8_t* body = payload.Take(size);
    if (body) s.sections[tag].assign(body, body + size);
  }
  EXPECT_TRUE(payload.Ok()) << payload.Error();
  return s;
}

// The sections of two states are the same, but for the shell's, which holds the image path
// as the player that wrote it was given it.
void ExpectSamePayload(const StateFile& written, const StateFile& expected) {
  EXPECT_EQ(written.version, expected.version);
  EXPECT_EQ(written.flags, expected.flags);
  EXPECT_EQ(written.image, expected.image);
  std::vector<std::string> tags, expectedTags;
  for (const auto& [tag, bytes] : written.sections) tags.push_back(tag);
  for (const auto& [tag, bytes] : expected.sections) expectedTags.push_back(tag);
  EXPECT_EQ(tags, expectedTags);
  for (const auto& [tag, bytes] : expected.sections) {
    if (tag == "SHEL" || !written.sections.count(tag)) continue;
    EXPECT_TRUE(written.sections.at(tag) == bytes) << "the section " << tag << " differs";
  }
}

struct RunResult {
  int status = -1;
  std::string err;
};

RunResult ZavikRun(const QStringList& args) {
  QProcess proc;
  proc.setProgram(ZAVIK_RUN);
  proc.setArguments(args);
  proc.start();
  proc.waitForFinished(120000);
  return {proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1, proc.readAllStandardError().toStdString()};
}

QImage Pixels(const std::string& path) { return QImage(Q(path)).convertToFormat(QImage::Format_RGB32); }

TEST(OldStateFile, GoesOnToTheEndTheEarlierBuildReached) {
  const std::string dir = test::TempDir("end");
  const RunResult r = ZavikRun({"--load-state", Q(Fixtures + "demo-tick150.zst"), "--ticks", "150", "--events",
                                Q(Fixtures + "demo-on.events"), "--state", Q(dir + "/state.json"), "--memory",
                                Q(dir + "/memory"), "--screenshots", Q(dir), "--save-state", Q(dir + "/end.zst"), Q(Image)});
  ASSERT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(Slurp(dir + "/state.json"), Slurp(Fixtures + "demo-end.json")) << "registers, counters, windows or toggles";
  const std::string memory = Slurp(dir + "/memory");
  EXPECT_EQ(DigestHex(Sha256Of(reinterpret_cast<const uint8_t*>(memory.data()), memory.size())), EndDataDigest);
  const QImage window = Pixels(dir + "/window0.png");
  ASSERT_FALSE(window.isNull());
  EXPECT_TRUE(window == Pixels(Fixtures + "demo-end.png")) << "the window differs";
  ExpectSamePayload(Open(Bytes(Slurp(dir + "/end.zst"))), Open(Bytes(Slurp(Fixtures + "demo-end.zst"))));
}

// A state's named values, one a line: "[TAG]" before each section's, then "name=value"
// (flags 0 or 1, whole numbers in decimal, reals in hexadecimal, texts as recordings
// escape words).
std::vector<std::string> FieldLines(const FieldArchive& fields) {
  std::vector<std::string> lines;
  for (const FieldRecord& r : fields.Records()) {
    lines.push_back("[" + r.tag + "]");
    for (const Field& f : r.fields) {
      std::string value;
      if (const auto* b = std::get_if<bool>(&f.value)) value = *b ? "1" : "0";
      else if (const auto* i = std::get_if<int64_t>(&f.value)) value = std::to_string(*i);
      else if (const auto* u = std::get_if<uint64_t>(&f.value)) value = std::to_string(*u);
      else if (const auto* t = std::get_if<std::string>(&f.value)) value = EscapeWord(*t);
      else {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%a", std::get<double>(f.value));
        value = buf;
      }
      lines.push_back(f.name + "=" + value);
    }
  }
  return lines;
}

// The lines of a .fields fixture, in which "* N P" stands for the P lines before it, N
// times more.
std::vector<std::string> ExpectedLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(Slurp(path));
  for (std::string line; std::getline(in, line);) {
    size_t times = 0, count = 0;
    if (std::sscanf(line.c_str(), "* %zu %zu", &times, &count) == 2 && count <= lines.size()) {
      const std::vector<std::string> block(lines.end() - static_cast<std::ptrdiff_t>(count), lines.end());
      for (size_t i = 0; i < times; ++i) lines.insert(lines.end(), block.begin(), block.end());
    } else if (!line.empty()) {
      lines.push_back(line);
    }
  }
  return lines;
}

TEST(OldStateFile, ReadsEveryFieldAsTheEarlierBuildReadIt) {
  for (const char* name : {"demo-tick150", "demo-end"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> old = Bytes(Slurp(Fixtures + name + ".zst"));
    test::Rig rig(Image);
    PlayerState state;
    std::string error;
    ASSERT_TRUE(DecodeState(rig.p(), old.data(), old.size(), state, error)) << error;
    FieldArchive fields({"MACH", "DATA", "CONS", "LOGT", "SERV", "MODS", "DISP", "WIND", "SHEL", "CLCK"});
    SerializeState(fields, state.Parts());
    const std::vector<std::string> lines = FieldLines(fields);
    const std::vector<std::string> expected = ExpectedLines(Fixtures + name + ".fields");
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], expected[i]) << "line " << i + 1;
  }
}

TEST(OldStateFile, IsWrittenAgainAsTheEarlierBuildWroteIt) {
  for (const char* name : {"demo-tick150.zst", "demo-end.zst"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> old = Bytes(Slurp(Fixtures + name));
    test::Rig rig(Image);
    HostClock clock;
    LoadNotes notes;
    std::string error;
    ASSERT_TRUE(LoadState(rig.p(), old.data(), old.size(), clock, notes, error)) << error;
    EXPECT_TRUE(notes.notes.empty());
    ExpectSamePayload(Open(SaveState(rig.p(), clock)), Open(old));
  }
}

// The digests a recording ends with: SHA-256 of the data memory, and of each window's size
// and pixels (docs/recording-format.md), here of the earlier build's end.
TEST(OldStateFile, EndsWithTheDigestsOfTheEarlierBuildsEnd) {
  const std::vector<uint8_t> old = Bytes(Slurp(Fixtures + "demo-end.zst"));
  test::Rig rig(Image);
  HostClock clock;
  LoadNotes notes;
  std::string error;
  ASSERT_TRUE(LoadState(rig.p(), old.data(), old.size(), clock, notes, error)) << error;

  const QImage window = Pixels(Fixtures + "demo-end.png");
  Sha256 sha;
  auto put = [&sha](uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    sha.Update(b, 4);
  };
  put(static_cast<uint32_t>(window.width()));
  put(static_cast<uint32_t>(window.height()));
  for (int y = 0; y < window.height(); ++y)
    for (int x = 0; x < window.width(); ++x) put(window.pixel(x, y) & 0xFFFFFFu);

  const EndDigests digests = DigestsOf(rig.p());
  EXPECT_EQ(digests.data, EndDataDigest);
  ASSERT_EQ(digests.windows.size(), 1u);
  EXPECT_EQ(digests.windows.at(0), DigestHex(sha.Finish()));
}

}  // namespace
}  // namespace zavik
