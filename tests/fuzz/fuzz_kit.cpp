/*
 * Sets up, on first use, the one Qt application and scratch folder that all inputs of a process
 * share, and resolves the paths the targets hand to their players. ScratchFolder and FreshFile
 * both go through the same static object, so whichever runs first triggers the setup.
 */
#include "fuzz_kit.h"

#include <QGuiApplication>
#include <filesystem>
#include <fstream>
#include <memory>

#include "shell/shell.h"

namespace fs = std::filesystem;

namespace zavik::fuzz {

namespace {

// The process-wide part: a Qt application needs argc and argv that outlive it.
struct Process {
  Process() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char templ[] = "/tmp/zavik-fuzz-XXXXXX";
    if (!::mkdtemp(templ)) std::abort();
    folder = templ;
    ::setenv("TEMP", folder.c_str(), 1);
    // Qt picks its platform plugin here, so QT_QPA_PLATFORM has to be set by now.
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  ~Process() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  int argc = 1;
  char name[16] = "zavik-fuzz";
  char* argv[2] = {name, nullptr};
  std::string folder;
  // Declared last so that it is destroyed before the argc and argv it refers to.
  std::unique_ptr<QGuiApplication> app;
};

const Process& TheProcess() {
  static const Process process;
  return process;
}

}  // namespace

const std::string& ScratchFolder() { return TheProcess().folder; }

std::string FreshFile(const std::string& name, std::string_view bytes) {
  const fs::path folder = ScratchFolder();
  std::error_code ec;
  // Paths returned by earlier calls stop being valid here.
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) fs::remove_all(e.path(), ec);
  const fs::path path = folder / name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

std::string BuildFile(const std::string& relative) {
  // Resolved once: a target at /out/t looks for /out/zavik-fuzz-data, and a failed link read or a
  // missing folder falls back to the build folder.
  static const fs::path folder = [] {
    std::error_code ec;
    const fs::path beside = fs::read_symlink("/proc/self/exe", ec).parent_path() / "zavik-fuzz-data";
    return !ec && fs::is_directory(beside, ec) ? beside : fs::path(ZAVIK_BUILD_DIR);
  }();
  return (folder / relative).string();
}

std::string ProgramPath() { return BuildFile("zavik-run"); }

void Finish(Player& p) {
  if (!p.Ended()) ShutdownCleanup(p);
}

}  // namespace zavik::fuzz
