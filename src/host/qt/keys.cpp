#include "host/qt/keys.h"

#include <QByteArray>
#include <QStringEncoder>
#include <array>
#include <utility>

namespace zavik {

namespace {

// Virtual-key numbers that have no ASCII value of their own.
enum Vk : int {
  VkBack = 0x08, VkTab = 0x09, VkClear = 0x0C, VkReturn = 0x0D, VkShift = 0x10,
  VkControl = 0x11, VkMenu = 0x12, VkPause = 0x13, VkCapital = 0x14, VkKana = 0x15,
  VkKanji = 0x19, VkEscape = 0x1B, VkConvert = 0x1C, VkNonConvert = 0x1D, VkSpace = 0x20,
  VkPrior = 0x21, VkNext = 0x22, VkEnd = 0x23, VkHome = 0x24, VkLeft = 0x25, VkUp = 0x26,
  VkRight = 0x27, VkDown = 0x28, VkSnapshot = 0x2C, VkInsert = 0x2D, VkDelete = 0x2E,
  VkHelp = 0x2F, VkLWin = 0x5B, VkApps = 0x5D, VkSleep = 0x5F, VkNumpad0 = 0x60,
  VkMultiply = 0x6A, VkAdd = 0x6B, VkSubtract = 0x6D, VkDecimal = 0x6E, VkDivide = 0x6F,
  VkF1 = 0x70, VkNumLock = 0x90, VkScroll = 0x91,
  VkOem1 = 0xBA,      // ;:
  VkOemPlus = 0xBB,   // =+
  VkOemComma = 0xBC,  // ,<
  VkOemMinus = 0xBD,  // -_
  VkOemPeriod = 0xBE, // .>
  VkOem2 = 0xBF,      // /?
  VkOem3 = 0xC0,      // `~
  VkOem4 = 0xDB,      // [{
  VkOem5 = 0xDC,      // \|
  VkOem6 = 0xDD,      // ]}
  VkOem7 = 0xDE,      // '"
};

// Qt keys that are not letters, digits or function keys, with their virtual keys.
constexpr auto KeyTable = std::to_array<std::pair<int, int>>({
    {Qt::Key_Backspace, VkBack}, {Qt::Key_Tab, VkTab}, {Qt::Key_Backtab, VkTab},
    {Qt::Key_Clear, VkClear}, {Qt::Key_Return, VkReturn}, {Qt::Key_Enter, VkReturn},
    {Qt::Key_Shift, VkShift}, {Qt::Key_Control, VkControl}, {Qt::Key_Alt, VkMenu},
    {Qt::Key_AltGr, VkMenu}, {Qt::Key_Pause, VkPause}, {Qt::Key_CapsLock, VkCapital},
    {Qt::Key_Kana_Lock, VkKana}, {Qt::Key_Katakana, VkKana}, {Qt::Key_Hiragana, VkKana},
    {Qt::Key_Hiragana_Katakana, VkKana}, {Qt::Key_Kanji, VkKanji},
    {Qt::Key_Zenkaku_Hankaku, VkKanji}, {Qt::Key_Escape, VkEscape},
    {Qt::Key_Henkan, VkConvert}, {Qt::Key_Muhenkan, VkNonConvert},
    {Qt::Key_Space, VkSpace}, {Qt::Key_PageUp, VkPrior}, {Qt::Key_PageDown, VkNext},
    {Qt::Key_End, VkEnd}, {Qt::Key_Home, VkHome}, {Qt::Key_Left, VkLeft},
    {Qt::Key_Up, VkUp}, {Qt::Key_Right, VkRight}, {Qt::Key_Down, VkDown},
    {Qt::Key_Print, VkSnapshot}, {Qt::Key_Insert, VkInsert}, {Qt::Key_Delete, VkDelete},
    {Qt::Key_Help, VkHelp}, {Qt::Key_Meta, VkLWin}, {Qt::Key_Super_L, VkLWin},
    {Qt::Key_Super_R, VkLWin + 1}, {Qt::Key_Menu, VkApps}, {Qt::Key_Sleep, VkSleep},
    {Qt::Key_NumLock, VkNumLock}, {Qt::Key_ScrollLock, VkScroll},
    // The punctuation keys, unshifted and shifted (US layout).
    {Qt::Key_Semicolon, VkOem1}, {Qt::Key_Colon, VkOem1},
    {Qt::Key_Equal, VkOemPlus}, {Qt::Key_Plus, VkOemPlus},
    {Qt::Key_Comma, VkOemComma}, {Qt::Key_Less, VkOemComma},
    {Qt::Key_Minus, VkOemMinus}, {Qt::Key_Underscore, VkOemMinus},
    {Qt::Key_Period, VkOemPeriod}, {Qt::Key_Greater, VkOemPeriod},
    {Qt::Key_Slash, VkOem2}, {Qt::Key_Question, VkOem2},
    {Qt::Key_QuoteLeft, VkOem3}, {Qt::Key_AsciiTilde, VkOem3},
    {Qt::Key_BracketLeft, VkOem4}, {Qt::Key_BraceLeft, VkOem4},
    {Qt::Key_Backslash, VkOem5}, {Qt::Key_Bar, VkOem5}, {Qt::Key_yen, VkOem5},
    {Qt::Key_BracketRight, VkOem6}, {Qt::Key_BraceRight, VkOem6},
    {Qt::Key_Apostrophe, VkOem7}, {Qt::Key_QuoteDbl, VkOem7},
    // The shifted digit row (US layout) names the digit keys.
    {Qt::Key_ParenRight, '0'}, {Qt::Key_Exclam, '1'}, {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'}, {Qt::Key_Dollar, '4'}, {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'}, {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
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
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VkF1 + (qtKey - Qt::Key_F1);
  for (const auto& [key, vk] : KeyTable)
    if (key == qtKey) return vk;
  return 0;
}

std::optional<int16_t> Cp932Code(const QString& character) {
  if (character.isEmpty()) return std::nullopt;
  const char16_t first = character.at(0).unicode();
  if (first < 0x80) return static_cast<int16_t>(first);
  QStringEncoder encoder("Shift_JIS", QStringConverter::Flag::Stateless);
  if (!encoder.isValid()) return std::nullopt;
  const QByteArray bytes = encoder(character);
  if (encoder.hasError()) return std::nullopt;
  if (bytes.size() == 1) return static_cast<int16_t>(static_cast<uint8_t>(bytes[0]));
  if (bytes.size() == 2)
    return static_cast<int16_t>((static_cast<uint8_t>(bytes[0]) << 8) | static_cast<uint8_t>(bytes[1]));
  return std::nullopt;
}

std::vector<int16_t> Cp932Codes(const QString& text) {
  std::vector<int16_t> codes;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    if (const auto code = Cp932Code(text.mid(i, length))) codes.push_back(*code);
    i += length - 1;
  }
  return codes;
}

}  // namespace zavik
