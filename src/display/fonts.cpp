// Font requests (only the built-in fonts exist, so these ask the user whether to go on)
// and the decoding of Shift-JIS text into the character codes of text boxes.
#include "console/format.h"
#include "console/system.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "display/commands.h"
#include "display/font_code.h"
#include "services/dispatch.h"
#include "services/signals.h"
#include "shell/ending.h"

namespace zavik {

namespace {

constexpr const char* IgnoreQuestion = "無視しますか?";
constexpr uint32_t DefaultFontReply = 4;

// A warning with Yes and No about an unsupported request: No ends the program after
// `notice`, shown with `noticeIcon`.
void AskToIgnore(System& p, const std::string& what, const std::string& notice, BoxIcon noticeIcon,
                 const std::string& reason) {
  if (MessageBox(p, what + "\n" + IgnoreQuestion, BoxIcon::Exclamation, BoxButtons::YesNo)) return;
  EndAtOnceWithBox(p, notice, noticeIcon, reason);
}

void AskFont(System& p, const std::string& what) {
  AskToIgnore(p, what, "フォント定義で中断されました。", BoxIcon::Information, "FontDefine: refused");
}

void SkipParams(System& p, int n) {
  for (int i = 0; i < n; ++i) ReadParam(p);
}

// True when a doubleword write of `bytes` bytes at (selector, offset) reaches data memory
// in full; a write that does not is still made once, for its fault path, by the caller.
bool Writable(const System& p, int32_t selector, uint32_t offset, int bytes) {
  return selector >= 12 && selector <= 15 && p.cpu.DataMemory.Contains(offset, bytes);
}

}  // namespace

void FontDefine(System& p) {
  const uint32_t option = ReadParam(p);
  if (!(option & 0x80000000u)) {
    AskFont(p, "ユーザーフォントには対応していません");
    SkipParams(p, 4);
    return;
  }
  if (!(option & 0x40000000u)) {
    AskFont(p, "システムフォントを読み込む事はできません");
    SkipParams(p, 1);
    return;
  }
  const uint32_t number = option & 0x3FFFFFFFu;
  ReadParam(p);  // not used
  const uint32_t replyMode = ReadParam(p);
  const uint32_t reply = replyMode == 1 ? ReadParam(p) : DefaultFontReply;
  if (number == 0x11) AskFont(p, "システムJIS+MSフォントは準備できません");
  else if (number != 0xFFFFFF) AskFont(p, "新しいフォントは準備できません\nopt:" + HexPlain(option));
  QueueSignal(p, reply);
}

void FontsetSelect(System& p) {
  const uint32_t type = ReadParam(p), fontset = ReadParam(p), slots = ReadParam(p);
  const uint32_t number = ReadParam(p), source = ReadParam(p), destination = ReadParam(p);
  if (type == 0 || (number == 0x1000000 && source == 0 && destination == 0)) return;
  MessageBox(p,
             "ユーザーフォントは無視されます。\ntype:" + HexPlain(type) + "   Fontset:" + HexPlain(fontset) +
                 "\nSlots:" + HexPlain(slots) + "   num:" + HexPlain(number) + "\nsrc:" + HexPlain(source) +
                 "   dest:" + HexPlain(destination),
             BoxIcon::Information);
}

// Shift-JIS: a lead byte with a fitting trail byte (the byte after the last is read too)
// gives the two halves of a double-width code; every other byte one single-width code.
// At the first write that does not reach data memory the decoding stops.
void TextDecode(System& p) {
  const uint32_t options = ReadParam(p);
  const auto length = static_cast<int32_t>(ReadParam(p));
  const uint32_t source = ReadParam(p);
  const auto sourceSelector = static_cast<int32_t>(ReadParam(p));
  uint32_t dest = ReadParam(p);
  const auto destSelector = static_cast<int32_t>(ReadParam(p));
  const uint32_t singleBase = ReadParam(p), doubleBase = ReadParam(p);
  const uint32_t type = options & 0xFF;
  if (type == 2 || type == 3) {
    if (type == 3) SkipParams(p, 2);
    AskToIgnore(p, "EUCテキストには対応していません", "テキストデコードで中断しました。", BoxIcon::None,
                "TextDecode: EUC text is not supported");
    return;
  }
  if (type != 1) return;
  for (int64_t i = 1; i <= length; ++i) {
    const uint8_t lead = ReadByte(p.cpu, sourceSelector, static_cast<int32_t>(source + static_cast<uint32_t>(i) - 1));
    const uint8_t trail = ReadByte(p.cpu, sourceSelector, static_cast<int32_t>(source + static_cast<uint32_t>(i)));
    const bool pair = IsSjisLead(lead) && IsSjisTrail(trail);
    const bool writable = Writable(p, destSelector, dest, pair ? 8 : 4);
    if (pair) {
      const uint32_t jis = JisOfSjis(lead, trail, doubleBase);
      WriteDword(p.cpu, destSelector, static_cast<int32_t>(dest), jis);
      WriteDword(p.cpu, destSelector, static_cast<int32_t>(dest + 4), jis + 1);
      dest += 8;
      ++i;
    } else {
      WriteDword(p.cpu, destSelector, static_cast<int32_t>(dest), lead + singleBase);
      dest += 4;
    }
    if (!writable) return;
  }
}

}  // namespace zavik
