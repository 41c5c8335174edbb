// The installed player: a tree installed under a temporary prefix (and moved elsewhere)
// draws exactly as the build tree's; the desktop entry validates; the MIME database names
// ZAVIK images by glob and signature and leaves other .bin files alone; the Debian
// package holds the files and names the run-time dependencies.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <csignal>
#include <memory>

#include "process_kit.h"
#include "support/testkit.h"

namespace zavik::test {
namespace {

// Installs the build tree once per test process, moves it to another folder and checks that the
// moved copy works as a user would meet it. The fixture keeps that copy in shared state, its tests
// reach files through Path(), and programs are started with RunProgram and judged by status,
// output or the pictures they leave. Since the tests share one tree, a test that alters a file has
// to put it back. Tests that lean on desktop or packaging tools skip when those are missing. The
// package test at the end works from the build folder and does not use the moved copy.
QProcessEnvironment Environment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return env;
}

// The search goes through the PATH of the test process, and an empty result means the tool was not
// found.
bool Have(const char* tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }

// Installs the build tree under `prefix`; empty on success, else the installer's output.
std::string Install(const QString& prefix) {
  const Finished r = RunProgram(QStringLiteral(ZAVIK_CMAKE),
                                {QStringLiteral("--install"), QStringLiteral(ZAVIK_BUILD_DIR), QStringLiteral("--prefix"), prefix},
                                Environment(), 120000);
  if (r.finished && r.status == 0) return "";
  return (r.out + r.err).toStdString();
}

// zavik-run's picture of `image` after a few ticks with a key typed; null on failure.
QImage Picture(const QString& runner, const QString& image, const QString& dir) {
  const QString events = QString::fromStdString(TempFile("typed.events", "5 type hi\n"));
  const Finished r = RunProgram(runner,
                                {QStringLiteral("--ticks"), QStringLiteral("40"), QStringLiteral("--events"), events,
                                 QStringLiteral("--screenshots"), dir, image},
                                Environment(), 60000);
  // Statuses 0 and 3 both count as a run that got as far as its picture. ADD_FAILURE is used
  // because the ASSERT macros return without a value and so cannot stand in a function that
  // returns an image.
  if (!r.finished || (r.status != 0 && r.status != 3)) {
    ADD_FAILURE() << runner.toStdString() << ": " << r.status << " " << r.err.toStdString();
    return {};
  }
  // A picture that is missing or cannot be read also gives a null image, here with no failure
  // recorded, so a caller has to check isNull before it trusts a comparison.
  return QImage(dir + QStringLiteral("/window0.png"));
}

// The installed tree, made once for the suite.
struct InstalledTree {
  // The root holds all that the suite creates and is what gets deleted; the prefix is the moved
  // tree inside it, which the tests use.
  QString root, prefix;
  std::string error;  // non-empty: the install failed
};

// GoogleTest calls SetUpTestSuite once before the first test and SetUp before each one, so the
// slow install is paid for once. An install error is kept as text and reported by SetUp in the
// tests themselves.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = std::make_unique<InstalledTree>();
    // A tree of each test process's own: the tests run in parallel.
    tree_->root = QStringLiteral(ZAVIK_BUILD_DIR "/test-tmp/Installed-%1").arg(QCoreApplication::applicationPid());
    // Process numbers come round again, so a folder left by an earlier run may have this name. Its
    // old files could hide one that is no longer installed, and an old moved tree would block the
    // rename.
    QDir(tree_->root).removeRecursively();
    QDir().mkpath(tree_->root);
    // Installed under one prefix, then moved: nothing may depend on the prefix's name.
    const QString first = tree_->root + QStringLiteral("/first");
    tree_->error = Install(first);
    // The space in the name is part of the test: a path that is split at blanks somewhere in the
    // player, the checker or the CMake package fails here.
    tree_->prefix = tree_->root + QStringLiteral("/moved prefix");
    // The rename is tried only after a successful install, so the installer's own message is not
    // replaced by a later one.
    if (tree_->error.empty() && !QDir().rename(first, tree_->prefix)) tree_->error = "cannot move the installed tree";
  }
  static void TearDownTestSuite() {
    QDir(tree_->root).removeRecursively();
    tree_.reset();
  }
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest leave out the test body, so no test goes on to
    // look into a tree that is not there.
    if (!tree_->error.empty()) GTEST_FAIL() << "install failed: " << tree_->error;
  }
  // Dereferences tree_, so it may be called only between SetUpTestSuite and TearDownTestSuite; a
  // static initialiser could not use it.
  static QString Path(const char* relative) { return tree_->prefix + QLatin1Char('/') + QString::fromLatin1(relative); }

  // Owned by the suite: made in SetUpTestSuite and released in TearDownTestSuite. As an inline
  // static it needs no separate definition outside the class.
  static inline std::unique_ptr<InstalledTree> tree_;
};

TEST_F(Installed, TheExamplesComeWithTheirSymbolsAndTheCheckersPage) {
  for (const char* file : {"share/zavik/examples/hello.map", "share/zavik/examples/demo.map",
                           "share/zavik/examples/stopwatch.sym", "share/zavik/examples/stopwatch.elf",
                           "share/man/man1/zavik-check.1"})
    EXPECT_TRUE(QFileInfo(Path(file)).isFile()) << file;
}

// EXPECT rather than ASSERT in the loop lets one run name all the missing files instead of
// stopping at the first.
TEST_F(Installed, HoldsThePlayerItsDataAndItsDesktopFiles) {
  for (const char* file : {"bin/zavik", "bin/zavik-run", "share/zavik/zavik.bmp", "share/zavik/FONT-LICENSE",
                           "share/zavik/examples/hello.bin", "share/zavik/examples/demo.bin", "share/zavik/examples/demo.asm",
                           "share/zavik/sdk/zavik.inc", "share/zavik/sdk/c/crt0.S", "share/applications/zavik.desktop",
                           "share/mime/packages/zavik.xml", "share/icons/hicolor/scalable/apps/zavik.svg",
                           "share/icons/hicolor/16x16/apps/zavik.png", "share/icons/hicolor/48x48/apps/zavik.png",
                           "share/icons/hicolor/256x256/apps/zavik.png", "share/man/man1/zavik.1", "share/man/man1/zavik-run.1"})
    EXPECT_TRUE(QFileInfo(Path(file)).isFile()) << file;
  // One arg() call fills both places of %1, so 48 gives 48x48/apps/zavik.png. An icon that is
  // missing loads as a null image of size 0x0 and fails the same comparison.
  for (const int size : {16, 48, 256})
    EXPECT_EQ(QImage(Path("share/icons/hicolor/") + QStringLiteral("%1x%1/apps/zavik.png").arg(size)).size(),
              QSize(size, size));
  // The manual pages carry the project's version.
  QFile page(Path("share/man/man1/zavik-run.1"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  // ZAVIK_VERSION is a string literal, which the compiler joins to the text before it, so this
  // looks for the name and the version side by side.
  EXPECT_TRUE(page.readAll().contains("zavik " ZAVIK_VERSION));
}

TEST_F(Installed, DrawsExactlyAsTheBuildTree) {
  // The first two cases compare the installed image and player with the built ones. The third
  // gives the same guest image to both sides, so a difference there can only come from the players
  // and their data.
  const struct {
    const char* name;
    QString built, installed;
  } cases[] = {
      {"hello", QStringLiteral(ZAVIK_BUILD_DIR "/examples/hello.bin"), Path("share/zavik/examples/hello.bin")},
      {"demo", QStringLiteral(ZAVIK_BUILD_DIR "/examples/demo.bin"), Path("share/zavik/examples/demo.bin")},
      {"byte text", QString::fromStdString(Guest("byte_text")), QString::fromStdString(Guest("byte_text"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage built = Picture(QStringLiteral(ZAVIK_RUN), c.built, QString::fromStdString(TempDir("built")));
    const QImage installed = Picture(Path("bin/zavik-run"), c.installed, QString::fromStdString(TempDir("installed")));
    // Two null images compare as equal, so without this check a pair of runs that drew nothing
    // would pass.
    ASSERT_FALSE(built.isNull());
    EXPECT_EQ(installed, built);
  }
  // Byte characters come from the installed font bitmap: without it they are drawn otherwise.
  const QString image = QString::fromStdString(Guest("byte_text"));
  const QImage with = Picture(Path("bin/zavik-run"), image, QString::fromStdString(TempDir("with")));
  const QString bitmap = Path("share/zavik/zavik.bmp");
  // This takes the bitmap out of the tree that the other tests share, so it has to be back before
  // the test can return.
  ASSERT_TRUE(QFile::rename(bitmap, bitmap + QStringLiteral(".away")));
  const QImage without = Picture(Path("bin/zavik-run"), image, QString::fromStdString(TempDir("without")));
  // Put back before the picture is checked: a failing ASSERT returns at once and would otherwise
  // leave later tests without the font bitmap.
  ASSERT_TRUE(QFile::rename(bitmap + QStringLiteral(".away"), bitmap));
  ASSERT_FALSE(without.isNull());
  // A difference shows that the player really reads the bitmap from the moved tree; had it found a
  // copy elsewhere, both pictures would be the same.
  EXPECT_NE(without, with);
}

TEST_F(Installed, ProgramsTellTheirVersion) {
  const struct {
    const char* program;
    const char* expected;
  } cases[] = {{"bin/zavik", "zavik " ZAVIK_VERSION "\n"}, {"bin/zavik-run", "zavik-run " ZAVIK_VERSION "\n"}};
  for (const auto& c : cases) {
    const Finished r = RunProgram(Path(c.program), {QStringLiteral("--version")}, Environment());
    EXPECT_EQ(r.status, 0) << c.program;
    // The whole of standard output is compared, newline included, so an extra line of any kind
    // fails.
    EXPECT_EQ(r.out, QString::fromLatin1(c.expected)) << c.program;
  }
}

// An author's project finds the installed SDK with find_package(ZavikSDK): it builds an
// image with the installed library and the installed zavik-check (none on PATH), at the
// build type's level, and the image runs.
TEST_F(Installed, AnAuthorsProjectFindsTheSdkThroughCMake) {
  const QString project = QString::fromStdString(TempDir("author"));
  QFile source(project + QStringLiteral("/app.c"));
  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  // The program returns strlen("abc") - 3, which is 0, so the status checked at the end also tells
  // that the guest counted the string rightly. The string is reached through a global pointer so
  // that the length is not plainly a constant.
  source.write("#include <string.h>\n#include \"zavik.h\"\n"
               "volatile const char *word = \"abc\";\n"
               "int main(void) { return (int)strlen((const char *)word) - 3; }\n");
  // QFile buffers what is written; closing it here puts the text on disk before CMake starts.
  source.close();
  QFile lists(project + QStringLiteral("/CMakeLists.txt"));
  ASSERT_TRUE(lists.open(QIODevice::WriteOnly));
  // C++ leaves ${CMAKE_BINARY_DIR} alone and CMake expands it to the build folder, so the results
  // land in build/out, where the checks below look for them.
  lists.write("cmake_minimum_required(VERSION 3.25)\nproject(author C)\n"
              "find_package(ZavikSDK REQUIRED)\n"
              "zavik_c_app(app ${CMAKE_BINARY_DIR}/out SOURCES app.c)\n");
  lists.close();
  QProcessEnvironment env = Environment();
  // Replaces the inherited PATH, so a checker in the developer's own folders cannot be picked up,
  // while the system's compiler and build tool are still found.
  env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
  const QString build = project + QStringLiteral("/build");
  // The prefix path points find_package at the moved tree. Its space needs no quoting, as each
  // list entry reaches CMake as one argument.
  const Finished configured = RunProgram(QStringLiteral(ZAVIK_CMAKE),
      {QStringLiteral("-S"), project, QStringLiteral("-B"), build, QStringLiteral("-DCMAKE_BUILD_TYPE=MinSizeRel"),
       QStringLiteral("-DCMAKE_PREFIX_PATH=") + tree_->prefix}, env, 120000);
  ASSERT_EQ(configured.status, 0) << (configured.out + configured.err).toStdString();
  // The next checks search the output for command lines, and the build prints these only with
  // --verbose.
  const Finished built = RunProgram(QStringLiteral(ZAVIK_CMAKE), {QStringLiteral("--build"), build,
      QStringLiteral("--verbose")}, env, 300000);
  ASSERT_EQ(built.status, 0) << (built.out + built.err).toStdString();
  // The blanks on both sides make this match a whole option and not a part of a longer one.
  EXPECT_TRUE(built.out.contains(QStringLiteral(" -Os "))) << "MinSizeRel builds at Os";
  // The full path inside the moved prefix tells which checker ran, where the bare name would not.
  EXPECT_TRUE(built.out.contains(Path("bin/zavik-check"))) << built.out.toStdString();
  EXPECT_TRUE(QFileInfo::exists(build + QStringLiteral("/out/app.elf")));
  const Finished ran = RunProgram(Path("bin/zavik-run"), {build + QStringLiteral("/out/app.bin")}, Environment());
  EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
}

// The examples' folder holds images and sources, and no empty folders of objects.
TEST_F(Installed, TheExamplesHoldNoObjectFolders) {
  const QDir examples(Path("share/zavik/examples"));
  // The names are joined into one string so that a failure prints the folders found. Without
  // NoDotAndDotDot the list would hold "." and ".." even in a folder with no others.
  EXPECT_EQ(examples.entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString(), "");
  for (const char* file : {"share/cmake/ZavikSDK/ZavikSDKConfig.cmake", "share/cmake/ZavikSDK/ZavikSDKConfigVersion.cmake",
                           "share/zavik/sdk/c/zavik.ld", "share/zavik/sdk/c/zavik_legacy.ld",
                           "share/zavik/sdk/c/include/stdio.h", "share/zavik/sdk/c/libc/stdio/format.c"})
    EXPECT_TRUE(QFileInfo::exists(Path(file))) << file;
}

TEST_F(Installed, TheDesktopEntryValidatesAndOpensImages) {
  if (!Have("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed";
  const Finished r = RunProgram(QStringLiteral("desktop-file-validate"), {Path("share/applications/zavik.desktop")},
                                Environment());
  EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();  // not even a hint
  QFile entry(Path("share/applications/zavik.desktop"));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  const QByteArray text = entry.readAll();
  // The newlines at both ends tie each check to a whole line: a TryExec line, or further arguments
  // after %f, would not match.
  EXPECT_TRUE(text.contains("\nExec=zavik %f\n"));
  EXPECT_TRUE(text.contains("\nMimeType=application/x-zavik-executable;\n"));
  EXPECT_TRUE(text.contains("\nIcon=zavik\n"));
}

TEST_F(Installed, TheMimeDatabaseKnowsZavikImages) {
  if (!Have("update-mime-database") || !Have("gio")) GTEST_SKIP() << "shared-mime-info or gio is missing";
  // A private data folder: the installed package and nothing of the user's.
  const QString data = QString::fromStdString(TempDir("xdg-data"));
  QDir().mkpath(data + QStringLiteral("/mime/packages"));
  ASSERT_TRUE(QFile::copy(Path("share/mime/packages/zavik.xml"), data + QStringLiteral("/mime/packages/zavik.xml")));
  // The tool compiles the XML under mime/packages into the database files that gio reads, so it
  // has to run before the first question.
  const Finished update = RunProgram(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")}, Environment());
  ASSERT_EQ(update.status, 0) << update.err.toStdString();

  // Eight filler bytes bring the four letters that follow to offset 8, where the signature is
  // expected.
  const QByteArray header = QByteArray(8, '\x60');
  // The names and contents are crossed on purpose: loadable.org counts by its signature, notes.org
  // does not by its name, and in signature-elsewhere.bin the letters stand at offset 12 instead of
  // 8. The ELF literal is split after \x7f because E is a hex digit and would be read into the
  // escape; its length is given as 8 because it ends in a zero byte that belongs to the data.
  const struct {
    const char* name;
    QByteArray bytes;
    bool zavik;
  } cases[] = {
      {"loadable.bin", header + "KEME" + QByteArray(40, '\x01'), true},
      {"compressed.bin", header + "ZAVI" + QByteArray(40, '\x02'), true},
      {"loadable.org", header + "KEME" + QByteArray(40, '\x01'), true},
      {"unnamed", header + "KEME" + QByteArray(40, '\x01'), true},
      {"firmware.bin", QByteArray("\x7f" "ELF\x01\x01\x01\0", 8) + QByteArray(40, '\x03'), false},
      {"signature-elsewhere.bin", QByteArray(12, '\x04') + "KEME" + QByteArray(40, '\x01'), false},
      {"notes.org", "* TODO write the game\n** levels\n", false},
  };
  const QString dir = QString::fromStdString(TempDir("files"));
  QProcessEnvironment env = Environment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), data);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir + QLatin1Char('/') + QString::fromLatin1(c.name);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.bytes);
    out.close();
    const Finished r = RunProgram(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"),
                                                          QStringLiteral("standard::content-type"), file},
                                  env);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Compared with the expected flag in both directions, so a type claimed for a foreign file
    // fails just as a missed image does.
    EXPECT_EQ(r.out.contains(QStringLiteral("application/x-zavik-executable")), c.zavik) << r.out.toStdString();
  }
}

TEST_F(Installed, AFileManagerOpensAnImageWithThePlayer) {
  for (const char* tool : {"update-mime-database", "update-desktop-database", "gio", "Xvfb", "xdotool"})
    if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
  // Declared before the player's guard, so it is destroyed after it: the player is ended first and
  // the display goes last.
  Xvfb x;
  if (!x.Running()) GTEST_SKIP() << "Xvfb does not start";
  // The installed tree is the user's data folder; its programs are on the PATH.
  for (const char* update : {"update-mime-database", "update-desktop-database"}) {
    // The view compares the text; == on two char pointers would compare addresses. Both databases
    // are written into the installed tree, beside the files they index.
    const QString folder = Path(QByteArrayView(update) == "update-mime-database" ? "share/mime" : "share/applications");
    const Finished r = RunProgram(QString::fromLatin1(update), {folder}, Environment());
    ASSERT_EQ(r.status, 0) << update << ": " << r.err.toStdString();
  }
  // Taken from the X server object and not from the offscreen Environment(), because the player
  // needs a real window that xdotool can find and click.
  QProcessEnvironment env = x.Environment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), Path("share"));
  // An empty folder keeps the user's own choice of default applications out of the test.
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(TempDir("config")));
  // The desktop entry names the program as plain zavik, so the installed bin folder has to come
  // first for this player to be the one started.
  env.insert(QStringLiteral("PATH"), Path("bin") + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
  const QString image = QString::fromStdString(TempDir("documents")) + QStringLiteral("/my game.bin");
  ASSERT_TRUE(QFile::copy(Path("share/zavik/examples/hello.bin"), image));

  // What a double click does: the desktop's default application for the file's type. The
  // player outlives gio, so it gets no pipe of the test's that would close under it.
  const Finished open = RunProgram(QStringLiteral("sh"),
                                   {QStringLiteral("-c"), QStringLiteral("exec gio open \"$1\" >/dev/null 2>&1"),
                                    QStringLiteral("sh"), image},
                                   env);
  // The shell's exec lets gio take its place, so this is gio's own status. It covers only the
  // launch; whether the player came up is what the wait below finds out.
  ASSERT_EQ(open.status, 0) << open.err.toStdString();
  QStringList windows;
  // The assignment inside the condition keeps the list from the last poll, so windows is filled
  // once the wait succeeds.
  ASSERT_TRUE(WaitFor([&] { return !(windows = x.FindWindows(QStringLiteral("^zavik$"))).isEmpty(); }, 15000));
  QString pid;
  ASSERT_TRUE(x.Xdo({QStringLiteral("getwindowpid"), windows.first()}, &pid));
  // The player this test started ends with the test, however the test ends.
  struct EndsWithTest {
    pid_t pid;
    QString image;
    // Runs on a failing ASSERT too, since that is a plain return. A number that could not be
    // parsed is 0, and the test for pid > 0 matters there: kill with 0 would signal the test's own
    // process group.
    ~EndsWithTest() {
      QFile line(QStringLiteral("/proc/%1/cmdline").arg(pid));
      // Only while that process is still the player on this image (its number may be reused).
      if (pid > 0 && line.open(QIODevice::ReadOnly) && line.readAll().contains(image.toLocal8Bit())) ::kill(pid, SIGKILL);
    }
  } const player{static_cast<pid_t>(pid.trimmed().toLong()), image};
  QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid.trimmed()));
  ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
  // The kernel ends each argument with a zero byte, so the player's name and the image give three
  // parts, the last of them empty. Had the path been split at its blank, args[1] would stop at
  // "my".
  const QList<QByteArray> args = commandLine.readAll().split('\0');
  ASSERT_GE(args.size(), 2);
  EXPECT_EQ(QString::fromLocal8Bit(args[1]), image);  // one argument, spaces and all
  // The close button ends it in order.
  const QRect g = x.Geometry(windows.first());
  // The click goes ten pixels in from the top right corner: with right at 299 and top at 0 it
  // lands on 289, 10.
  ASSERT_TRUE(x.Xdo({QStringLiteral("mousemove"), QString::number(g.right() - 10), QString::number(g.top() + 10),
                     QStringLiteral("click"), QStringLiteral("1")}));
  // The folder under /proc stays until the process has ended and has been reaped, so its absence
  // means the player is really gone.
  EXPECT_TRUE(WaitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid.trimmed())); }, 10000));
}

TEST(DebianPackage, HoldsTheFilesAndNamesTheRunTimeDependencies) {
  if (!Have("dpkg-deb") || !Have("dpkg-shlibdeps")) GTEST_SKIP() << "dpkg-dev is not installed";
  const QString dir = QString::fromStdString(TempDir("deb"));
  const Finished pack = RunProgram(QStringLiteral(ZAVIK_CPACK),
                                   {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), dir,
                                    QStringLiteral("--config"), QStringLiteral(ZAVIK_BUILD_DIR "/CPackConfig.cmake")},
                                   Environment(), 600000);
  ASSERT_EQ(pack.status, 0) << pack.out.toStdString() << pack.err.toStdString();
  const QStringList debs = QDir(dir).entryList({QStringLiteral("*.deb")});
  // Exactly one package, so that first() below cannot pick one of several and leave the others
  // unread.
  ASSERT_EQ(debs.size(), 1);
  const QString deb = dir + QLatin1Char('/') + debs.first();

  const Finished list = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb}, Environment());
  ASSERT_EQ(list.status, 0) << list.err.toStdString();
  // In the listing the path ends its line, so the blank before and the newline after pin the whole
  // name: ./usr/bin/zavik is not found in the line of ./usr/bin/zavik-run.
  for (const char* file : {"./usr/bin/zavik", "./usr/bin/zavik-run", "./usr/share/zavik/zavik.bmp",
                           "./usr/share/zavik/FONT-LICENSE", "./usr/share/zavik/examples/demo.bin",
                           "./usr/share/zavik/sdk/zavik.inc", "./usr/share/applications/zavik.desktop",
                           "./usr/share/mime/packages/zavik.xml", "./usr/share/icons/hicolor/scalable/apps/zavik.svg",
                           "./usr/share/icons/hicolor/32x32/apps/zavik.png", "./usr/share/man/man1/zavik.1"})
    EXPECT_TRUE(list.out.contains(QStringLiteral(" ") + QString::fromLatin1(file) + QLatin1Char('\n'))) << file;
  // Nothing of the build's own: no tests, benchmarks or build-time tools.
  for (const char* stray : {"test_", "zavik-bench", "zavik-fontbitmap", "zavik-icon", "gtest"})
    EXPECT_FALSE(list.out.contains(QString::fromLatin1(stray))) << stray;

  const Finished depends = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")},
                                      Environment());
  ASSERT_EQ(depends.status, 0);
  // A substring is enough, so version bounds and name suffixes pass: libqt6core6t64 with a minimum
  // version still counts as libqt6core6.
  for (const char* package : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6multimedia6", "qt6-qpa-plugins",
                              "fonts-ipafont-gothic", "fonts-ipafont-mincho", "libc6", "libstdc++6"})
    EXPECT_TRUE(depends.out.contains(QString::fromLatin1(package))) << package << " in " << depends.out.toStdString();
}

}  // namespace
}  // namespace zavik::test
