#include "services/guestname.h"

#include <cstdint>

#include "console/system.h"
#include "display/text_codec.h"
#include "shell/shell.h"
#include "shell/state.h"

namespace zavik {

namespace {

// True when every byte of the name belongs to a character the decoder maps: a printable
// single byte, or a lead byte with the trail byte that completes it. The decoder drops
// whatever else it meets (control bytes, 0x7F, 0x80, a lone lead byte...), so a name
// holding such a byte would silently open another file.
bool EveryByteMaps(const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<uint8_t>(name[i]);
    if (DecodeCp932Byte(b) != 0) continue;
    if (i + 1 < name.size() && DecodeCp932Pair(b, static_cast<uint8_t>(name[i + 1])) != 0) {
      ++i;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

std::string GuestFilePath(const System& p, const std::string& cp932Name) {
  if (!EveryByteMaps(cp932Name)) return "";
  return ResolveGuestFileName(p, Cp932ToUtf8(cp932Name));
}

bool IsGuestFilePath(const System& p, const std::string& hostPath) {
  const std::string& folder = p.sh.ImageFolder;
  if (folder.empty() || hostPath.size() <= folder.size() || hostPath.compare(0, folder.size(), folder) != 0)
    return false;
  const std::string name = hostPath.substr(folder.size());
  for (const char c : name)
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) return false;
  return ResolveGuestFileName(p, name) == hostPath;
}

}  // namespace zavik
