// Module handles: attaching files (dialog and named), mapping, write-back, size, resize.
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include "fixture.h"

namespace fs = std::filesystem;

namespace zavik::test {
namespace {

constexpr uint32_t B = 0x1000;     // the signal buffer
constexpr uint32_t L = 0x2000;     // sub-lists
constexpr uint32_t Buf = 0x4000;   // mapped file parts
// A signal record must carry this value in its third doubleword; the SignalRecordMagic case uses
// 0x7F000002 instead and expects the program to end.
constexpr uint32_t Magic = 0x7F000001;
// Layout: this code, the count 2, Magic, the signal base. The count covers the two doublewords
// after it, and a count of 3 ends the program.
constexpr uint32_t SigRecord = 0xFFFFFF02;
// Layout: this code, the length in bytes, then the name itself without padding. The same value
// also serves as the sub-command of the 0xC8 request that asks for a file's size.
constexpr uint32_t NameRecord = 0xFFFFFF03;

// A file that cannot be opened gives an empty string, so a comparison with "" does not prove that
// the file exists.
std::string Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
// Creates the file or replaces its content. The temporary stream is closed at the end of the
// statement, so the bytes are on disk before the guest's next request.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
// n bytes counting up from `seed`.
std::string Pattern(size_t n, int seed = 0) {
  std::string s(n, '\0');
  // Steps of 7 modulo 256: seed 0 gives 0, 7, 14 and so on. As 7 is odd, 256 neighbouring bytes
  // all differ; after that the sequence repeats.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return s;
}

// Each attach helper builds its sub-list at L and its command list at 0x300, over the previous
// ones. The outcome is then read from the signals at B and from the module's table entry.
class Modules : public ServicesTest {
 protected:
  void SetUp() override {
    // Has to come first: until the library is initialised, a command list is refused.
    Init();
    Run(0x100, {0x60, 0x400, B, 0, 0xFFFFFFFF, 0x00});
  }
  // The signals written since the buffer was set up.
  std::vector<uint32_t> Signals() {
    std::vector<uint32_t> out;
    // Reads from the start of the buffer, which is right only while nothing has been acknowledged
    // and writing has not rewound. A test that wants to start over must set both Pending and
    // WritePos to 0.
    for (int i = 0; i < p().svc.SignalBuffer.Pending; ++i) out.push_back(Peek(B + 4 * i));
    return out;
  }
  // Entries are 16 apart from 0x200: 0x200 / 16 - 32 = 0, and 0x210 and 0x21F both give 1. A
  // handle below 0x200 would wrap around, so pass only handles the table holds.
  ModuleEntry& Entry(uint32_t handle) { return p().svc.ModuleTable[handle / 16 - 32]; }
  // ModuleHandleMove of handle to the plain name, with the signal base.
  void AttachNamed(uint32_t handle, const std::string& name, uint32_t base) {
    const auto n = static_cast<uint32_t>(name.size());
    Poke(L, {NameRecord, n});
    PokeBytes(L + 8, name);
    // The signal record starts at the byte after the name: for the 11 bytes of "missing.txt" that
    // is L + 19. The final 0 ends the sub-list.
    Poke(L + 8 + n, {SigRecord, 2, Magic, base, 0});
    Run(0x300, {0xAC, 0, handle, 0, L, 15, 0x00});
  }
  // ModuleHandleInit of handle through the file dialog.
  void AttachChosen(uint32_t handle, uint32_t base) {
    // The path comes from the host's dialog, so the sub-list holds a signal record alone; a name
    // record here ends the program, as the InitNameRecord case shows.
    Poke(L, {SigRecord, 2, Magic, base, 0});
    Run(0x300, {0xA0, 0xE0, handle, 0, L, 15, 0x00});
  }
  // The position carries both the place in the file and the mode: 0x1007 means file offset 4096
  // with mode 7, while 0x017 is offset 0 with mode 0x17.
  void Map(uint32_t handle, uint32_t length, uint32_t offset, uint32_t position, uint32_t selector = 15) {
    Run(0x300, {0xC0, 0, handle, length, offset, selector, position, 0x00});
  }
  // Takes a range of data memory instead of a handle; mappings that the range meets are released.
  void Unmap(uint32_t length, uint32_t offset) { Run(0x300, {0xC4, 0, length, offset, 15, 0x00}); }
  // The status matters as well, since an orderly exit also ends the player, but with status 0.
  bool EndedAtOnce() { return p().Ended() && p().ExitStatus() == 1; }
};

TEST_F(Modules, AttachAChosenFile) {
  const std::string file = folder() + "/chosen.dat";
  Write(file, Pattern(1234));
  // One answer for two dialogs: the first attach uses it up, and the second finds none left, which
  // counts as cancelling.
  host().choices = {file};
  AttachChosen(0x200, 0x40);
  EXPECT_EQ(Entry(0x200).Path, file);
  EXPECT_EQ(Entry(0x200).Size, 1234);
  EXPECT_EQ(Signals(), std::vector<uint32_t>{0x40});
  // Cancelling: an empty path, base + 15; the size stays.
  AttachChosen(0x200, 0x40);
  EXPECT_EQ(Entry(0x200).Path, "");
  EXPECT_EQ(Entry(0x200).Size, 1234);
  EXPECT_EQ(Signals(), (std::vector<uint32_t>{0x40, 0x4F}));
}

// A headless host that remembers the titles of its file dialogs.
class TitleHost : public HeadlessHost {
 public:
  std::vector<std::string> titles;
  std::optional<std::string> ChooseFile(const std::string& title, const std::string& filter,
                                        std::string& error) override {
    titles.push_back(title);
    filters.push_back(filter);
    // The base class still decides the answer, so recording the arguments does not change the
    // outcome of the dialog.
    return HeadlessHost::ChooseFile(title, filter, error);
  }
  std::vector<std::string> filters;
};

// The fixture's host does not record titles, so this test runs a second player on its own host and
// cannot use the fixture's helpers, which work on p().
TEST_F(Modules, DialogTitleNamesTheFirstOpenWindow) {
  TitleHost titled;
  titled.messages = nullptr;
  Player q(titled, std::string(ZAVIK_BUILD_DIR) + "/zavik-run", folder() + "/app.bin");
  q.Start();
  auto attach = [&] {
    PokeInto(q, L, {SigRecord, 2, Magic, 0, 0});
    PokeInto(q, 0x300, {0xA0, 0xE0, 0x200, 0, L, 15, 0x00});
    q.cpu.Regs[EBX] = 0x300;
    q.Enter([&] {
      // This player has run no initialising list, and without the flag the request would be
      // refused before any dialog.
      q.svc.LibraryInited = true;
      ApiDispatch(q, 0xC7);
    });
  };
  attach();
  // Slot 5 is filled before slot 3, yet the title must name Window 3: the first window is the one
  // in the lowest slot, not the one opened earliest.
  for (int slot : {5, 3}) {
    q.disp.WindowTable[slot].hwnd = 100 + slot;
    q.disp.WindowTable[slot].form = titled.CreateWindow(slot);
    q.disp.WindowTable[slot].form->SetCaption("Window " + std::to_string(slot));
  }
  attach();
  EXPECT_EQ(titled.titles, (std::vector<std::string>{"zavik:(open)", "zavik:(open) for Window 3"}));
  EXPECT_EQ(titled.filters.at(0), "全てのファイル(*.*)|*.*|");
}

TEST_F(Modules, EachAttachReportsItsOwnOutcome) {
  Write(folder() + "/there.txt", "abc");
  // A handle's low four bits do not matter.
  AttachNamed(0x21F, "missing.txt", 0x20);
  AttachNamed(0x210, "there.txt", 0x20);
  // A missing file signals base + 1 and a found one the base itself. Both handles select entry 1,
  // so the size and path below come from the second attach.
  EXPECT_EQ(Signals(), (std::vector<uint32_t>{0x21, 0x20}));
  EXPECT_EQ(Entry(0x210).Size, 3);
  EXPECT_EQ(Entry(0x210).Path, folder() + "/there.txt");
}

TEST_F(Modules, NameRecordIsFollowedRightAfterItsLastByte) {
  Poke(L, {NameRecord, 8});
  PokeBytes(L + 8, "TEST.TXT");
  // 8 bytes of header and 8 of name put this record at L + 16. Its base arriving as 0x21, for a
  // file that is missing, shows that it was found there.
  Poke(L + 16, {SigRecord, 2, Magic, 0x20, 0});
  Run(0x300, {0xAC, 0, 0x200, 0, L, 15, 0x00});
  EXPECT_EQ(Entry(0x200).Path, folder() + "/TEST.TXT");
  EXPECT_EQ(Signals(), std::vector<uint32_t>{0x21});
  // An odd length: the next record starts unaligned.
  Write(folder() + "/A.B", "x");
  Poke(L, {NameRecord, 3});
  PokeBytes(L + 8, "A.B");
  // 8 + 3 = 11: rounding up to a doubleword boundary would miss this record and lose the base
  // 0x30.
  Poke(L + 11, {SigRecord, 2, Magic, 0x30, 0});
  Run(0x300, {0xAC, 0, 0x200, 0, L, 15, 0x00});
  EXPECT_EQ(Signals(), (std::vector<uint32_t>{0x21, 0x30}));
}

TEST_F(Modules, NamesOutsideTheImageFolderAreRefused) {
  const std::string outside = fs::path(folder()).parent_path().string() + "/outside.txt";
  Write(outside, "secret");
  // Covers parent folders, a subfolder, an absolute path, a drive prefix, a backslash, an embedded
  // zero and the empty name. The explicit length 3 keeps the zero byte, where a plain literal
  // would stop at "x".
  const std::string names[] = {"../outside.txt", "..", "sub/x.txt", outside, "C:outside.txt",
                               "a\\b.txt", std::string("x\0y", 3), ""};
  for (const std::string& name : names) {
    p().svc.SignalBuffer.Pending = 0;
    p().svc.SignalBuffer.WritePos = 0;
    AttachNamed(0x200, name, 0x60);
    // Refusal is base + 15, 0x60 + 15 = 0x6F, and must differ from 0x61, which would mean a
    // permitted name whose file is missing.
    EXPECT_EQ(Signals(), std::vector<uint32_t>{0x6F}) << name;
    EXPECT_EQ(Entry(0x200).Path, "") << name;
  }
  // Nothing with a refused name is created or resized.
  Run(0x300, {0x120, 0, 0x200, 10, 1, 0x70, 0x00});
  EXPECT_EQ(Signals().back(), 0x7Fu);
  // Mapping a handle with an empty path must neither reach the outside file nor end the program.
  Map(0x200, 16, Buf, 7);
  EXPECT_EQ(Bytes(outside), "secret");
  EXPECT_FALSE(p().Ended());
}

TEST_F(Modules, NamesWithBytesTheCodePageCannotMapAreRefused) {
  Write(folder() + "/data.bin", "data");
  // The guest gives names in code page bytes, while the files here have UTF-8 names: the single
  // byte 0xC3 must become these three bytes for the file to be found.
  Write(folder() + "/\xEF\xBE\x83.bin", "katakana");   // half-width TE
  Write(folder() + "/\xE3\x83\x86.bin", "full-width");  // full-width TE
  struct Case {
    const char* what;
    std::string name;
    uint32_t signal;
  };
  // The literals are split after the hex escapes because the "a" that follows is itself a hex
  // digit and would be taken into the escape. The accepted names belong to existing files, so a
  // wrong conversion shows as 0x61 instead of 0x60.
  const Case cases[] = {
      {"plain", "data.bin", 0x60},
      {"half-width katakana", "\xC3.bin", 0x60},
      {"a lead and trail pair", "\x83\x65.bin", 0x60},
      {"DEL", "dat\x7F" "a.bin", 0x6F},
      {"0x80", "dat\x80" "a.bin", 0x6F},
      {"0xA0", "dat\xA0" "a.bin", 0x6F},
      {"0xFD", "dat\xFD" "a.bin", 0x6F},
      {"a lone lead byte at the end", "data.bin\x83", 0x6F},
      {"a lead byte before a non-trail byte", "dat\x83\x7F" "a.bin", 0x6F},
  };
  for (const Case& c : cases) {
    p().svc.SignalBuffer.Pending = 0;
    p().svc.SignalBuffer.WritePos = 0;
    AttachNamed(0x200, c.name, 0x60);
    EXPECT_EQ(Signals(), std::vector<uint32_t>{c.signal}) << c.what;
    EXPECT_EQ(Entry(0x200).Path.empty(), c.signal == 0x6F) << c.what;
  }
}

TEST_F(Modules, NamedLinkIsNotFollowed) {
  const std::string target = TempDir("elsewhere") + "/target.txt";
  Write(target, "linked");
  fs::create_symlink(target, folder() + "/link.txt");
  AttachNamed(0x200, "link.txt", 0x60);
  // The target exists and the link lies in the image folder, so 0x60 would mean that the link was
  // followed. It is refused like a bad name, not reported as missing.
  EXPECT_EQ(Signals(), std::vector<uint32_t>{0x6F});
}

TEST_F(Modules, NoNameMeansBasePlusFifteen) {
  Poke(L, {SigRecord, 2, Magic, 0x10, 0});
  Run(0x300, {0xAC, 0, 0x200, 0, L, 15, 0x00});
  EXPECT_EQ(Signals(), std::vector<uint32_t>{0x1F});
  // Without a signal record the base is 0.
  Poke(L, {0});
  Run(0x300, {0xAC, 0, 0x200, 0, L, 15, 0x00});
  EXPECT_EQ(Signals(), (std::vector<uint32_t>{0x1F, 0x0F}));
}

TEST_F(Modules, MapAndWriteBackOfTheChangedTail) {
  const std::string file = folder() + "/data.bin";
  const std::string original = Pattern(5000);
  Write(file, original);
  AttachNamed(0x200, "data.bin", 0);
  // Maps file bytes 4096 to 4195, so buffer offsets 10 and 50 belong to file offsets 4106 and
  // 4146.
  Map(0x200, 100, Buf, 0x1007);
  const ModuleEntry& e = Entry(0x200);
  EXPECT_TRUE(e.Mapped);
  EXPECT_EQ(e.Mode, 7u);
  EXPECT_EQ(e.FilePos, 4096);
  for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(p().cpu.DataMemory.bytes[Buf + i], static_cast<uint8_t>(original[4096 + i]));
  p().cpu.DataMemory.bytes[Buf + 10] ^= 0xFF;
  p().cpu.DataMemory.bytes[Buf + 50] ^= 0xFF;
  Unmap(1, Buf + 100);  // a range that only touches the mapping counts
  EXPECT_FALSE(e.Mapped);
  EXPECT_EQ(e.BufLength, 0);
  std::string expected = original;
  expected[4106] ^= '\xFF';
  expected[4146] ^= '\xFF';
  EXPECT_EQ(Bytes(file), expected);
}

TEST_F(Modules, WriteBackNeverGrowsTheFile) {
  const std::string file = folder() + "/short.bin";
  Write(file, Pattern(4150));
  AttachNamed(0x200, "short.bin", 0);
  // Spoils the byte beforehand, so that the zero found after mapping must have been written by the
  // mapping.
  p().cpu.DataMemory.bytes[Buf + 80] = 0x55;
  Map(0x200, 100, Buf, 0x1007);
  EXPECT_EQ(p().cpu.DataMemory.bytes[Buf + 80], 0);  // past the end of the file: zero
  // The file has only 4150 - 4096 = 54 bytes in this mapping. Offset 60 lies past them and is
  // dropped on write-back, while offset 20 reaches file offset 4116.
  p().cpu.DataMemory.bytes[Buf + 60] = 0x77;
  p().cpu.DataMemory.bytes[Buf + 20] ^= 0xFF;
  Unmap(100, Buf);
  const std::string now = Bytes(file);
  ASSERT_EQ(now.size(), 4150u);
  EXPECT_EQ(static_cast<uint8_t>(now[4116]), p().cpu.DataMemory.bytes[Buf + 20]);
}

TEST_F(Modules, OtherModesWriteNothingBack) {
  const std::string file = folder() + "/ro.bin";
  Write(file, Pattern(300));
  AttachNamed(0x200, "ro.bin", 0);
  // Mode 7 writes changes back; 0x17 and 5 must not, even though the mapped bytes are changed
  // before the release.
  for (uint32_t position : {0x017u, 0x005u}) {
    Map(0x200, 64, Buf, position);
    EXPECT_EQ(Entry(0x200).Mode, position);
    p().cpu.DataMemory.bytes[Buf] ^= 0xFF;
    Unmap(64, Buf);
    EXPECT_EQ(Bytes(file), Pattern(300));
  }
}

TEST_F(Modules, MappingIsCutAtTheEndOfDataMemory) {
  const std::string file = folder() + "/big.bin";
  Write(file, Pattern(9000));
  AttachNamed(0x200, "big.bin", 0);
  const uint32_t size = p().cpu.DataMemory.size;
  // Only ten bytes fit, so the last byte of data memory receives file byte 9. The huge length must
  // be cut without overflowing when the offset is added.
  Map(0x200, 0x7FFFFFFF, size - 10, 7);
  EXPECT_EQ(p().cpu.DataMemory.bytes[size - 1], static_cast<uint8_t>(Pattern(9000)[9]));
  // The array is longer than the size the guest sees, and the part beyond must stay zero.
  for (uint32_t i = size; i < p().cpu.DataMemory.bytes.size(); ++i) EXPECT_EQ(p().cpu.DataMemory.bytes[i], 0);
  p().cpu.DataMemory.bytes[size - 1] ^= 0xFF;
  Unmap(0x7FFFFFFF, 0);
  std::string expected = Pattern(9000);
  expected[9] ^= '\xFF';
  EXPECT_EQ(Bytes(file), expected);
  // Offsets outside the array read and write nothing.
  Map(0x200, 64, 0xFFFFFF00, 7);
  Unmap(64, 0xFFFFFF00);
  EXPECT_EQ(Bytes(file), expected);
  EXPECT_FALSE(p().Ended());
}

TEST_F(Modules, InfoGivesTheSizeInASixteenByteRecord) {
  Write(folder() + "/s.bin", Pattern(1234));
  AttachNamed(0x200, "s.bin", 0);
  // Five marked doublewords: the zeros expected in the second to fourth prove that they were
  // written, and the surviving fifth proves that the record ends after 16 bytes.
  Poke(0x500, {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA});
  Run(0x300, {0xC8, NameRecord, 0x200, 16, 0x500, 15, 0x00});
  EXPECT_EQ(Peek(0x500), 1234u);
  EXPECT_EQ(Peek(0x504), 0u);
  EXPECT_EQ(Peek(0x508), 0u);
  EXPECT_EQ(Peek(0x50C), 0u);
  EXPECT_EQ(Peek(0x510), 0xAAAAAAAAu);
}

TEST_F(Modules, ResizeToTheSameSizeOnlySignals) {
  const std::string file = folder() + "/r.bin";
  Write(file, "12345");
  AttachNamed(0x200, "r.bin", 0);
  // The entry still remembers size 5, and the resize compares with that. With the file gone, an
  // attempt to create or extend it would leave a visible file.
  fs::remove(file);
  Run(0x300, {0x120, 0, 0x200, 5, 1, 0x90, 0x00});
  EXPECT_EQ(Signals().back(), 0x90u);
  EXPECT_FALSE(fs::exists(file));  // no file was touched
}

TEST_F(Modules, ResizeGrowsWithZerosAndShrinks) {
  const std::string file = folder() + "/r.bin";
  Write(file, "12345");
  AttachNamed(0x200, "r.bin", 0);
  Run(0x300, {0x120, 0, 0x200, 8, 1, 0x90, 0x00});
  EXPECT_EQ(Bytes(file), std::string("12345\0\0\0", 8));
  EXPECT_EQ(Entry(0x200).Size, 8);
  Run(0x300, {0x120, 0, 0x200, 2, 1, 0x90, 0x00});
  EXPECT_EQ(Bytes(file), "12");
  // A negative size is a failure; the file stays.
  Run(0x300, {0x120, 0, 0x200, 0xFFFFFFFF, 1, 0x90, 0x00});
  // The leading 0 is the attach with base 0; the last value is the failure, 0x90 + 15.
  EXPECT_EQ(Signals(), (std::vector<uint32_t>{0, 0x90, 0x90, 0x9F}));
  EXPECT_EQ(Bytes(file), "12");
  // A missing file is created.
  AttachNamed(0x210, "new.bin", 0);
  // Attaching a missing file keeps its path in the entry, which is what lets the resize create it.
  Run(0x300, {0x120, 0, 0x210, 3, 1, 0xA0, 0x00});
  EXPECT_EQ(Bytes(folder() + "/new.bin"), std::string(3, '\0'));
  EXPECT_EQ(Signals().back(), 0xA0u);
}

TEST_F(Modules, OtherInitSubCommands) {
  Run(0x300, {0xA0, 0x04, 0x200, 0x0F, 0x00});
  // 0x300 plus five doublewords is 0x314: the list was read through its end mark, so this
  // sub-command does not stop the commands after it.
  EXPECT_EQ(Ebx(), 0x314u);
  EXPECT_FALSE(p().Ended());
  EXPECT_TRUE(host().boxes.empty());
}

// Requests that end the program at once, each in a fresh player.
struct EndCase {
  const char* name;
  std::vector<uint32_t> list;       // at 0x300
  std::vector<uint32_t> subList;    // at L
  const char* box;                  // "" for none
};

// Printed by its name (the test's name and listing show no bytes).
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

// Uses the parameter interface alone because Modules is already a test fixture; TestWithParam
// would bring in a second Test base.
class ModulesEnd : public Modules, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ModulesEnd, EndsAtOnce) {
  const EndCase& c = GetParam();
  for (size_t i = 0; i < c.subList.size(); ++i) Poke(L + 4 * static_cast<uint32_t>(i), {c.subList[i]});
  for (size_t i = 0; i < c.list.size(); ++i) Poke(0x300 + 4 * static_cast<uint32_t>(i), {c.list[i]});
  // The mapping and info cases aim at this area, so comparing it before and after shows that a
  // refused request wrote nothing there.
  const std::vector<uint8_t> before(p().cpu.DataMemory.bytes.begin() + Buf, p().cpu.DataMemory.bytes.begin() + Buf + 64);
  Dispatch(0x300);
  EXPECT_TRUE(EndedAtOnce());
  if (*c.box) {
    ASSERT_EQ(host().boxes.size(), 1u);
    EXPECT_EQ(host().boxes[0], c.box);
  } else {
    EXPECT_TRUE(host().boxes.empty());
  }
  const std::vector<uint8_t> after(p().cpu.DataMemory.bytes.begin() + Buf, p().cpu.DataMemory.bytes.begin() + Buf + 64);
  EXPECT_EQ(before, after);
}

// The cases mark the limits of what is accepted: handles 0x1F0 and 0x400 lie just outside the
// table, and 0xFFFFFFF8 is a name length of -8. Resizing is stricter than attaching: 0x201 ends
// the program here, though an attach ignores the low four bits. The info message prints its code
// negated, so 0xFFFFFF04 appears as -0xFC.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ModulesEnd,
    ::testing::Values(
        EndCase{"Unsupported0xA8", {0xA8, 1, 2, 3, 0}, {}, ""},
        EndCase{"InitSubCommandWithoutLowBits", {0xA0, 0x20, 0x200, 0}, {}, ""},
        EndCase{"InitSubCommandLowBitsOnly", {0xA0, 0x01, 0x200, 0}, {}, ""},
        EndCase{"InitWithoutSubList", {0xA0, 0xE0, 0x200, 0, L, 15, 0}, {0x40, 0}, "モジュールハンドル初期化シェルのサブコマンドではありません"},
        EndCase{"InitNameRecord", {0xA0, 0xE0, 0x200, 0, L, 15, 0}, {NameRecord, 1, 0x41, 0}, "対応していないモジュールハンドル初期化のサブコマンド(0xFFFFFF03)です"},
        EndCase{"MoveIgnoredRecord", {0xAC, 0, 0x200, 0, L, 15, 0}, {0xFFFFFF01, 0, 0}, "サポートされていないモジュールハンドル移動サブコマンド(0xFFFFFF01)です"},
        EndCase{"MoveNameThroughAReadOnlySelector", {0xAC, 0, 0x200, 0, L, 8, 0}, {NameRecord, 8, 0, 0, 0}, "サポートされていないモジュールハンドル移動サブコマンド(0x8)です"},
        EndCase{"SignalRecordCount", {0xAC, 0, 0x200, 0, L, 15, 0}, {SigRecord, 3, Magic, 1, 2, 0}, ""},
        EndCase{"SignalRecordMagic", {0xAC, 0, 0x200, 0, L, 15, 0}, {SigRecord, 2, 0x7F000002, 1, 0}, ""},
        EndCase{"NegativeNameLength", {0xAC, 0, 0x200, 0, L, 15, 0}, {NameRecord, 0xFFFFFFF8, 0}, ""},
        EndCase{"MapBadHandle", {0xC0, 0, 0x100, 64, Buf, 15, 7, 0}, {}, ""},
        EndCase{"MapHandleTooHigh", {0xC0, 0, 0x400, 64, Buf, 15, 7, 0}, {}, ""},
        EndCase{"MapBadAccess", {0xC0, 0, 0x200, 64, Buf, 15, 6, 0}, {}, ""},
        EndCase{"MapReadOnlySelector", {0xC0, 0, 0x200, 64, Buf, 7, 5, 0}, {}, ""},
        EndCase{"MoveBadHandle", {0xAC, 0, 0xFFFFFFFF, 0, L, 15, 0}, {0}, ""},
        EndCase{"InfoLength", {0xC8, NameRecord, 0x200, 12, Buf, 15, 0}, {}, ""},
        EndCase{"InfoBadHandle", {0xC8, NameRecord, 0x1F0, 16, Buf, 15, 0}, {}, ""},
        EndCase{"InfoSubCommand", {0xC8, 0xFFFFFF04, 0x200, 16, Buf, 15, 0}, {}, "対応していないモジュール情報サブコマンド(-0xFC)です"},
        EndCase{"ResizeFirst", {0x120, 1, 0x200, 5, 1, 0, 0}, {}, ""},
        EndCase{"ResizeFourth", {0x120, 0, 0x200, 5, 0, 0, 0}, {}, ""},
        EndCase{"ResizeHandleLowBits", {0x120, 0, 0x201, 5, 1, 0, 0}, {}, ""},
        EndCase{"ResizeHandleHigh", {0x120, 0, 0x400, 5, 1, 0, 0}, {}, ""}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavik::test
