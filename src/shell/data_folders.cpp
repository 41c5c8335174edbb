/*
 * Builds the ordered list of data folders, bringing each path to one spelling so that repeats can
 * be found by comparing strings.
 */
#include "shell/data_folders.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace zavik {

namespace {

// Works on the text alone, without following links: "/opt/bin/../share/zavik" becomes
// "/opt/share/zavik/".
std::string AsFolder(const fs::path& path) {
  std::string s = path.lexically_normal().string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

}  // namespace

std::vector<std::string> DataFolders(const std::string& programFolder, const std::string& executable) {
  std::vector<std::string> folders;
  auto add = [&folders](const std::string& folder) {
    if (folder.empty() || std::find(folders.begin(), folders.end(), folder) != folders.end()) return;
    folders.push_back(folder);
  };
  // AsFolder turns an empty path into "/", so an empty name must be stopped before it.
  if (!programFolder.empty()) add(AsFolder(programFolder));
  if (!executable.empty()) {
    const fs::path bin = fs::path(executable).parent_path();
    add(AsFolder(bin / ".." / "share" / "zavik"));
    add(AsFolder(bin));
  }
  add(AsFolder(ZAVIK_DATA_DIR));
  return folders;
}

std::string RunningExecutable() {
  // With the error code passed, a link that cannot be read gives an empty result instead of an
  // exception.
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

}  // namespace zavik
