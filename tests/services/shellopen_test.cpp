// ShellOpen at the system API gate, and the desktop opener with a real xdg-open.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "fixture.h"
#include "host/qt/opener.h"

namespace fs = std::filesystem;

namespace zavik::test {
namespace {

// A headless host whose document opener returns a chosen result.
class ResultHost : public HeadlessHost {
 public:
  // 33 is also what MapOpenerExit gives for exit status 0; with it the name tests get no box from
  // the opener's answer, so a box there comes from the name itself.
  int result = 33;
  int OpenDocument(const std::string& path, const std::string& workingFolder) override {
    // The base call stays for its record of the path in `opened`; only its return value is
    // replaced.
    HeadlessHost::OpenDocument(path, workingFolder);
    return result;
  }
};

class ShellOpenTest : public ServicesTest {
 protected:
  ShellOpenTest() {
    host_.messages = nullptr;
    player_ = std::make_unique<Player>(host_, std::string(ZAVIK_BUILD_DIR) + "/zavik-run", folder() + "/app.bin");
    player_->Start();
  }
  // [0x20, p1..p4, the 12 name bytes, 0] at the system API gate.
  void Open(const std::string& name12) {
    // The list holds five dwords at 0x100..0x113, the name at 0x114..0x11F and the end at 0x120,
    // so a call that consumes all of it leaves EBX at 0x124.
    Player& q = *player_;
    PokeInto(q, 0x100, {0x20, 1, 2, 3, 4});
    // A string of 11 characters also works: index 11 is then its terminator, which operator[]
    // returns as 0.
    for (size_t i = 0; i < 12; ++i) q.cpu.DataMemory.bytes[0x114 + i] = static_cast<uint8_t>(name12[i]);
    PokeInto(q, 0x120, {0});
    q.cpu.Regs[EBX] = 0x100;
    q.Enter([&] { ApiDispatch(q, 0xCC); });
  }
  // Declared before player_, so it is destroyed after the player that was built on it.
  ResultHost host_;
  std::unique_ptr<Player> player_;
};

TEST_F(ShellOpenTest, NamesInTheEightDotThreeForm) {
  struct Case {
    std::string bytes;
    std::optional<std::string> opened;  // nullopt: nothing asked
  };
  // Bytes 0..7 are the name and 8..10 the extension, each stripped of spaces; the twelfth byte,
  // 'x' or 0 here, is ignored. An empty extension keeps the dot, and an all-blank name is passed
  // over without a box.
  const Case cases[] = {
      {"README  TXT ", "README.TXT"},
      {"  A     B  x", "A.B"},
      {"DATA       \0", "DATA."},
      {std::string(12, ' '), std::nullopt},
  };
  for (const Case& c : cases) {
    host_.opened.clear();
    Open(c.bytes);
    if (c.opened) {
      EXPECT_EQ(host_.opened, std::vector<std::string>{folder() + "/" + *c.opened}) << c.bytes;
    } else {
      EXPECT_TRUE(host_.opened.empty()) << c.bytes;
    }
    EXPECT_EQ(static_cast<uint32_t>(player_->cpu.Regs[EBX]), 0x124u) << c.bytes;  // past the name and the end
    // The boxes are not cleared between cases, so a box from an earlier case fails here too.
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_FALSE(player_->con.Check1[TLog]);
  }
}

TEST_F(ShellOpenTest, FailuresShowTheirBoxes) {
  // Results without a text of their own, such as 8 and -4, share the last message, which shows the
  // signed decimal code. The text for 2 carries the name already joined as README.TXT.
  const std::map<int, std::string> boxes = {
      {0, "メモリまたはリソースが足りません"},
      {2, "README.TXTが見つかりません"},
      {3, "フォルダが見つからりません"},
      {5, "アクセス拒否されました"},
      {11, "不正なフォーマットです"},
      {27, "関連付け起動が完了できませんでした"},
      {31, "関連付けがされていません"},
      {8, "予期できないエラーです\ncode:8"},
      {-4, "予期できないエラーです\ncode:-4"},
  };
  for (const auto& [result, text] : boxes) {
    host_.boxes.clear();
    host_.result = result;
    Open("README  TXT ");
    // Fatal on purpose: the next line indexes boxes[0].
    ASSERT_EQ(host_.boxes.size(), 1u) << result;
    EXPECT_EQ(host_.boxes[0], text);
  }
  EXPECT_FALSE(player_->Ended());
}

TEST_F(ShellOpenTest, NamesWithSeparatorsAreNotFound) {
  // Each name has a separator, '/', '\' or ':', among its first eight bytes. The host's result is
  // still 33, so the refusal has to come before the host is asked.
  for (const std::string& bytes : {std::string("../x    TXT "), std::string("A\\B     TXT "), std::string("C:X     TXT ")}) {
    host_.boxes.clear();
    host_.opened.clear();
    Open(bytes);
    EXPECT_TRUE(host_.opened.empty()) << bytes;
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].find("が見つかりません"), std::string::npos);
  }
}

// A private desktop: a made-up document type recognised by its first bytes, and a
// handler for it registered with xdg-mime that writes a marker file.
class DesktopOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    root = TempDir("desktop");
    for (const char* d : {"/data/applications", "/config", "/dirs"}) fs::create_directories(root + d);
    // A magic rule in the format of file(1): the type is found by the text at offset 0, not by the
    // .ZTD extension.
    std::ofstream(root + "/magic") << "0\tstring\tZAVIKTESTDOC\tZAVIK test document\n!:mime\tapplication/x-zavik-test\n";
    marker = root + "/marker";
    const std::string handler = root + "/handler.sh";
    // The temporary stream closes at the end of the statement, so the script is complete before
    // anything runs it. printf adds no newline, which lets the marker equal the path exactly.
    std::ofstream(handler) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << marker << "'\n";
    fs::permissions(handler, fs::perms::owner_all);
    std::ofstream(root + "/data/applications/zavik-test-handler.desktop")
        << "[Desktop Entry]\nType=Application\nName=ZAVIK test handler\nExec=" << handler
        << " %f\nMimeType=application/x-zavik-test;\n";
    // These must be set before xdg-mime runs below, so that it finds the handler and writes the
    // association inside the private folder. /dirs stays empty and hides the system's own
    // handlers.
    env.Set("XDG_DATA_HOME", root + "/data");
    env.Set("XDG_CONFIG_HOME", root + "/config");
    env.Set("XDG_DATA_DIRS", root + "/dirs");
    env.Set("XDG_CONFIG_DIRS", root + "/dirs");
    env.Set("MAGIC", root + "/magic");
    env.Set("DISPLAY", ":zavik-test");
    env.Set("BROWSER", "zavik-no-such-browser");
    // With these set, xdg-open could detect a desktop and hand the document to that desktop's own
    // opener.
    for (const char* v : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
      ::unsetenv(v);
    ASSERT_EQ(std::system("xdg-mime default zavik-test-handler.desktop application/x-zavik-test"), 0);
    document = root + "/DOC.ZTD";
    std::ofstream(document) << "ZAVIKTESTDOC for the test";
  }
  ScopedEnv env;
  std::string root, marker, document;
};

TEST_F(DesktopOpener, OpensWithTheAssociatedProgram) {
  EXPECT_EQ(OpenWithDesktop(document, root), OpenSucceeded);
  // The marker is read straight away, so the test relies on OpenWithDesktop returning only after
  // the handler has written it.
  std::ifstream m(marker);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string got((std::istreambuf_iterator<char>(m)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, document);
}

TEST_F(DesktopOpener, MapsTheFailures) {
  EXPECT_EQ(OpenWithDesktop(root + "/missing.ZTD", root), 2);
  const std::string other = root + "/other.dat";
  // These bytes do not match the magic rule, so the handler must not be chosen for them.
  std::ofstream(other) << std::string("\x01\x02\x03\x04", 4);
  EXPECT_EQ(OpenWithDesktop(other, root), 31);  // no association
  EXPECT_FALSE(fs::exists(marker));
  // Without xdg-open no document can be opened.
  env.Set("PATH", root + "/dirs");
  EXPECT_EQ(OpenWithDesktop(document, root), 31);
}

TEST(OpenerExit, Mapping) {
  // Statuses 2, 3 and 4 have results of their own; 1, 5 and 127 come back negated, which keeps
  // them apart from the positive codes.
  const std::pair<int, int> cases[] = {{0, 33}, {1, -1}, {2, 2}, {3, 31}, {4, 27}, {5, -5}, {127, -127}};
  for (const auto& [status, result] : cases) EXPECT_EQ(MapOpenerExit(status), result) << status;
}

}  // namespace
}  // namespace zavik::test
