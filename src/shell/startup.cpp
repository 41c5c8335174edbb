#include <fcntl.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "console/console.h"
#include "console/format.h"
#include "console/system.h"
#include "core/cpu.h"
#include "display/commands.h"
#include "display/state.h"
#include "services/regularfile.h"
#include "services/state.h"
#include "shell/data_folders.h"
#include "shell/ending.h"
#include "shell/shell.h"
#include "shell/state.h"
#include "shell/tempfiles.h"

namespace fs = std::filesystem;

namespace zavik {

namespace {

const char* const ImageFilter =
    "ZAVIK実行ファイル(*.bin,*.org)|*.bin;*.org|"
    "無圧縮と思われるZAVIK実行ファイル(*.org)|*.org|"
    "テキストファイル(*.txt,*.ini)|*.txt;*.ini|"
    "すべてのファイル(*.*)|*.*|";

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The folder the program was started from: argv[0]'s folder when it names one, else the
// PATH entry that holds it. Links are not resolved, so a link named after an application
// starts that application from the link's folder.
std::string FolderOfProgram(const std::string& argv0) {
  fs::path path(argv0);
  if (argv0.find('/') == std::string::npos) {
    const char* envPath = std::getenv("PATH");
    std::stringstream dirs(envPath ? envPath : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
      if (dir.empty()) dir = ".";
      std::error_code ec;
      if (fs::exists(fs::path(dir) / argv0, ec)) {
        path = fs::path(dir) / argv0;
        break;
      }
    }
  }
  std::error_code ec;
  fs::path folder = fs::absolute(path, ec).parent_path();
  std::string s = folder.lexically_normal().string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// The file can be opened for reading. The open never blocks (a FIFO at the name); what
// is not a regular file is refused by the loader with its reason.
bool Readable(const std::string& path) {
  return UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)).get() >= 0;
}

// TempTag: floor(r * 200) * 10,000,000 + t * 100, rounded half to even, in lower-case
// hexadecimal, zero-padded to 8 digits.
std::string MakeTempTag(System& p) {
  const float r = static_cast<float>(p.svc.Random.Next());
  const double t = p.host.TimeOfDay();
  const double v = std::floor(static_cast<double>(r) * 200.0) * 10000000.0 + t * 100.0;
  const auto rounded = static_cast<uint32_t>(std::nearbyint(v));
  std::string hex = "0000000" + HexLower(rounded);
  return hex.substr(hex.size() - 8);
}

void ChooseImage(System& p) {
  const std::string name = ProgramName(p.sh);
  const bool named = Lower(name).find("zavik") != std::string::npos;
  p.sh.ImagePath = Trim(p.sh.CommandLine);
  if (p.sh.ImagePath.empty() && named) {
    p.sh.ImagePath = ChooseFile(p, "ファイルの読み込み", ImageFilter, "");
    if (p.sh.ImagePath.empty()) EndAtOnce("no image chosen");
  } else if (!named) {
    p.sh.ImagePath = p.sh.ProgramFolder + name + ".org";
    if (!Readable(p.sh.ImagePath)) {
      p.sh.ImagePath = p.sh.ProgramFolder + name + ".bin";
      if (!Readable(p.sh.ImagePath)) {
        EndAtOnceWithBox(p, "ファイルが見つかりません", BoxIcon::Information,
                         "no image named " + name + ".org or " + name + ".bin in " + p.sh.ProgramFolder);
      }
    }
  }
  UseImage(p, p.sh.ImagePath);
}

// The font bitmap: ProgramName.bmp, then the generic zavik.bmp shipped with the player
// (which serves applications started by name), each looked for in the data folders.
void LoadFont(System& p) {
  const std::vector<std::string> folders = DataFolders(p.sh.ProgramFolder, RunningExecutable());
  for (const std::string& file : {ProgramName(p.sh) + ".bmp", std::string("zavik.bmp")}) {
    for (const std::string& folder : folders) {
      std::error_code ec;
      if (!fs::is_regular_file(folder + file, ec)) continue;
      LoadFontBitmap(p, folder + file);
      if (p.disp.FontBitmapLoaded) {
        p.sh.FontBitmapPath = folder + file;
        return;
      }
    }
  }
}

void FirstRun(System& p) {
  p.sh.ProgramFolder = FolderOfProgram(p.sh.ProgramPath);
  ChooseImage(p);
  p.cpu.TickBudget = DefaultTickBudget;
  p.sh.TempFolder = ChooseTempFolder();
  p.sh.TempTag = MakeTempTag(p);
  // Two players at once with the same tag (the same program and clock) still get names
  // of their own.
  p.sh.ToneFilePath = p.sh.TempFolder + ProgramName(p.sh) + "_" + p.sh.TempTag + "_" + ProcessTag() + ".wav";
  LoadFont(p);
}

}  // namespace

void UseImage(System& p, const std::string& path) {
  p.sh.ImagePath = path;
  p.sh.ChosenImage = path;
  std::error_code ec;
  p.sh.ImageFolder = fs::absolute(fs::path(path), ec).parent_path().string();
  if (p.sh.ImageFolder.empty() || p.sh.ImageFolder.back() != '/') p.sh.ImageFolder += '/';
}

std::string ProgramName(const Shell& sh) {
  return fs::path(sh.ProgramPath).stem().string();
}

void Startup(System& p) {
  if (p.sh.ProgramFolder.empty()) FirstRun(p);
  LoadImage(p);
  BuildPalette16(p);
  p.cpu.InstrCount = 0;
  p.cpu.InstrTotal = 0;
  p.cpu.Fpu = {};  // as at power-on: the x87 registers cleared too
  p.host.LayOutConsole();
  p.con.Log.Clear();
  p.host.SetConsoleVisible(false);
  Services& s = p.svc;
  s.ResumePending = false;
  s.WaitMode = 0;
  s.SignalBuffer.Pending = 0;
  s.HandlerCredit = 0;
  s.ReturnPending = false;
  p.cpu.EFLAGS = InitialEflags;
  s.LibraryInited = false;
  s.DataMapped = false;
  p.con.Set(TArrow, false);
}

std::string ChooseFile(System& p, const std::string& title, const std::string& filter,
                       const std::string& fallback) {
  std::string error;
  const std::string caption = title.empty() ? "zavik" : "zavik:" + title;
  std::optional<std::string> chosen = p.host.ChooseFile(caption, filter, error);
  p.RaiseDeferred();
  if (chosen) return *chosen;
  if (!error.empty()) {
    MessageBox(p, error);
    return "";
  }
  return fallback;
}

std::string ResolveGuestFileName(const System& p, const std::string& name) {
  if (name.empty() || name == "." || name == "..") return "";
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return "";
  if (name.size() >= 2 && name[1] == ':') return "";  // a drive
  if (name.find('\0') != std::string::npos) return "";
  return p.sh.ImageFolder + name;
}

}  // namespace zavik
