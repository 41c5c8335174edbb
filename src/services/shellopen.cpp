// ShellOpen: the system API gate's request to open a document named in the 8.3 form.
#include <string>

#include "console/system.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "display/text_codec.h"
#include "services/commands.h"
#include "services/dispatch.h"
#include "services/guestname.h"
#include "shell/state.h"

namespace zavik {

namespace {

constexpr int NameBytes = 8;
constexpr int ExtensionBytes = 3;

std::string TrimSpaces(const std::string& s, bool leading) {
  const size_t end = s.find_last_not_of(' ');
  if (end == std::string::npos) return "";
  const size_t begin = leading ? s.find_first_not_of(' ') : 0;
  return s.substr(begin, end - begin + 1);
}

// The 8.3 name at DS:EBX: the name without its spaces, ".", the extension, and no
// trailing spaces.
std::string EightDotThree(const System& p) {
  std::string bytes;
  for (int i = 0; i < NameBytes + ExtensionBytes; ++i)
    bytes += static_cast<char>(ReadByte(p.cpu, p.cpu.SegRegs[DS], static_cast<int32_t>(static_cast<uint32_t>(p.cpu.Regs[EBX]) + i)));
  const std::string name = TrimSpaces(bytes.substr(0, NameBytes), true) + "." + bytes.substr(NameBytes);
  return TrimSpaces(name, false);
}

std::string FailureText(int result, const std::string& name, BoxIcon& icon) {
  icon = BoxIcon::Information;
  switch (result) {
    case 0: return "メモリまたはリソースが足りません";
    case 2: return name + "が見つかりません";
    case 3: return "フォルダが見つからりません";
    case 5: return "アクセス拒否されました";
    case 11: return "不正なフォーマットです";
    case 27: return "関連付け起動が完了できませんでした";
    case 31: return "関連付けがされていません";
    default:
      icon = BoxIcon::Exclamation;
      return "予期できないエラーです\ncode:" + std::to_string(result);
  }
}

}  // namespace

void ShellOpen(System& p) {
  for (int i = 0; i < 4; ++i) ReadParam(p);
  const std::string bytes = EightDotThree(p);
  for (int i = 0; i < 3; ++i) ReadParam(p);
  if (bytes.empty() || bytes == ".") return;
  // Only a plain name in the image's folder is opened; any other is not found there.
  const std::string path = GuestFilePath(p, bytes);
  const std::string name = Cp932ToUtf8(bytes);
  const int result = path.empty() ? 2 : p.host.OpenDocument(path, p.sh.ProgramFolder);
  if (result > 32) return;
  BoxIcon icon = BoxIcon::Information;
  const std::string text = FailureText(result, name, icon);
  MessageBox(p, text, icon);
}

}  // namespace zavik
