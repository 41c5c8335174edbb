#include "services/guestname.h"

#include <algorithm>

#include "display/text_codec.h"
#include "shell/shell.h"

namespace zavik {

std::string GuestFilePath(const Player& p, const std::string& cp932Name) {
  // The decoder drops control bytes, so a name holding one would silently become another.
  if (std::any_of(cp932Name.begin(), cp932Name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    return "";
  return ResolveGuestFileName(p, Cp932ToUtf8(cp932Name));
}

}  // namespace zavik
