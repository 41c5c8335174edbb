#include "host/qt/keys.h"

#include <QList>
#include <array>
#include <utility>

#include "display/keyboard.h"
#include "display/text_codec.h"

namespace zavik {

namespace {

// Qt keys that type no character of the US layout's main block, with their virtual keys.
// (Keys that type a character are found by that character: Qt names them by it.)
constexpr auto KeyTable = std::to_array<std::pair<int, int>>({
    {Qt::Key_Backspace, VkBack}, {Qt::Key_Tab, VkTab}, {Qt::Key_Backtab, VkTab},
    {Qt::Key_Clear, VkClear}, {Qt::Key_Return, VkReturn}, {Qt::Key_Enter, VkReturn},
    {Qt::Key_Shift, VkShift}, {Qt::Key_Control, VkControl}, {Qt::Key_Alt, VkMenu},
    {Qt::Key_AltGr, VkMenu}, {Qt::Key_Pause, VkPause}, {Qt::Key_CapsLock, VkCapital},
    {Qt::Key_Kana_Lock, VkKana}, {Qt::Key_Katakana, VkKana}, {Qt::Key_Hiragana, VkKana},
    {Qt::Key_Hiragana_Katakana, VkKana}, {Qt::Key_Kanji, VkKanji},
    {Qt::Key_Zenkaku_Hankaku, VkKanji}, {Qt::Key_Escape, VkEscape},
    {Qt::Key_Henkan, VkConvert}, {Qt::Key_Muhenkan, VkNonConvert},
    {Qt::Key_PageUp, VkPrior}, {Qt::Key_PageDown, VkNext},
    {Qt::Key_End, VkEnd}, {Qt::Key_Home, VkHome}, {Qt::Key_Left, VkLeft},
    {Qt::Key_Up, VkUp}, {Qt::Key_Right, VkRight}, {Qt::Key_Down, VkDown},
    {Qt::Key_Print, VkSnapshot}, {Qt::Key_Insert, VkInsert}, {Qt::Key_Delete, VkDelete},
    {Qt::Key_Help, VkHelp}, {Qt::Key_Meta, VkLWin}, {Qt::Key_Super_L, VkLWin},
    {Qt::Key_Super_R, VkRWin}, {Qt::Key_Menu, VkApps}, {Qt::Key_Sleep, VkSleep},
    {Qt::Key_NumLock, VkNumLock}, {Qt::Key_ScrollLock, VkScroll},
    // The yen sign sits on the backslash key of Japanese keyboards.
    {Qt::Key_yen, VkOem5},
});

// Keys of the keypad that have numpad numbers of their own.
int KeypadKey(int qtKey) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return VkNumpad0 + (qtKey - Qt::Key_0);
  switch (qtKey) {
    case Qt::Key_Asterisk: return VkMultiply;
    case Qt::Key_Plus: return VkAdd;
    case Qt::Key_Minus: return VkSubtract;
    case Qt::Key_Period:
    case Qt::Key_Comma: return VkDecimal;
    case Qt::Key_Slash: return VkDivide;
    default: return 0;
  }
}

}  // namespace

int VirtualKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  if (modifiers.testFlag(Qt::KeypadModifier)) {
    if (const int vk = KeypadKey(qtKey)) return vk;
  }
  // Qt names the keys of printable ASCII characters by the character's code.
  if (qtKey >= 0x20 && qtKey < 0x7F) return KeyOfCharacter(static_cast<char32_t>(qtKey));
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VkF1 + (qtKey - Qt::Key_F1);
  for (const auto& [key, vk] : KeyTable)
    if (key == qtKey) return vk;
  return 0;
}

std::optional<int16_t> Cp932Code(const QString& character) {
  const QList<uint> points = character.toUcs4();
  if (points.isEmpty()) return std::nullopt;
  const std::optional<uint16_t> code = Cp932CodeOf(static_cast<char32_t>(points[0]));
  if (!code) return std::nullopt;
  return static_cast<int16_t>(*code);
}

std::vector<int16_t> Cp932Codes(const QString& text) {
  std::vector<int16_t> codes;
  for (const uint point : text.toUcs4())
    if (const auto code = Cp932CodeOf(static_cast<char32_t>(point))) codes.push_back(static_cast<int16_t>(*code));
  return codes;
}

}  // namespace zavik
