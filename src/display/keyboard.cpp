/*
 * Maps between key names, characters and Windows virtual-key numbers for a US keyboard layout.
 * KeyByName is the widest entry: it takes a single character through KeyOfCharacter, and a longer
 * name through the name table, then the function keys, then a hexadecimal number. TypedCharacter
 * goes the other way, from a key to its unshifted character. The constant tables serve both
 * directions, and 0 stands for no key or no character.
 */
#include "display/keyboard.h"

#include <array>
#include <charconv>
#include <string>
#include <utility>

namespace zavik {

namespace {

// The punctuation keys of the US layout with the characters they type, unshifted and
// shifted; and the digit row's shifted characters, ')' on '0' to '(' on '9'.
struct PunctuationKey {
  int vk;
  char plain;
  char shifted;
};
constexpr auto Punctuation = std::to_array<PunctuationKey>({
    {VkOem1, ';', ':'}, {VkOemPlus, '=', '+'}, {VkOemComma, ',', '<'}, {VkOemMinus, '-', '_'},
    {VkOemPeriod, '.', '>'}, {VkOem2, '/', '?'}, {VkOem3, '`', '~'}, {VkOem4, '[', '{'},
    {VkOem5, '\\', '|'}, {VkOem6, ']', '}'}, {VkOem7, '\'', '"'},
});
// The position in the string is the digit itself: '*' is at index 8, so it belongs to key '8'.
constexpr std::string_view ShiftedDigits = ")!@#$%^&*(";

// Keys that type a control character or an operator of the keypad.
constexpr auto ControlCharacters = std::to_array<std::pair<int, char>>({
    {VkBack, 8}, {VkTab, 9}, {VkReturn, 13}, {VkEscape, 27}, {VkSpace, ' '},
    {VkMultiply, '*'}, {VkAdd, '+'}, {VkSubtract, '-'}, {VkDecimal, '.'}, {VkDivide, '/'},
});

// Names of keys that are not a single character, in lower case.
constexpr auto NamedKeys = std::to_array<std::pair<std::string_view, int>>({
    {"enter", VkReturn}, {"return", VkReturn}, {"backspace", VkBack}, {"tab", VkTab},
    {"esc", VkEscape}, {"escape", VkEscape}, {"space", VkSpace}, {"left", VkLeft},
    {"up", VkUp}, {"right", VkRight}, {"down", VkDown}, {"home", VkHome}, {"end", VkEnd},
    {"pageup", VkPrior}, {"pagedown", VkNext}, {"insert", VkInsert}, {"delete", VkDelete},
    {"shift", VkShift}, {"ctrl", VkControl}, {"alt", VkMenu}, {"pause", VkPause},
    {"capslock", VkCapital}, {"numlock", VkNumLock}, {"scrolllock", VkScroll},
    {"printscreen", VkSnapshot}, {"apps", VkApps},
});

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A whole number of `text` in `base`, nothing else around it.
std::optional<int> Number(std::string_view text, int base) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Requiring the end pointer to reach the end of the text rejects trailing characters such as
  // "5x"; a value too large for int is reported through ec.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// "f1" to "f24".
std::optional<int> FunctionKey(std::string_view lower) {
  // A leading zero is refused, so "f5" is a key name and "f05" is not.
  if (lower.size() < 2 || lower[0] != 'f' || lower[1] == '0') return std::nullopt;
  const auto n = Number(lower.substr(1), 10);
  if (!n || *n < 1 || *n > VkF24 - VkF1 + 1) return std::nullopt;
  return VkF1 + *n - 1;
}

// "0x01" to "0xff".
std::optional<int> VirtualKeyNumber(std::string_view lower) {
  if (lower.size() < 3 || lower.substr(0, 2) != "0x") return std::nullopt;
  // The prefix is cut off first because std::from_chars does not accept "0x" in base 16. A minus
  // sign does parse, and the range test below turns it away.
  const auto n = Number(lower.substr(2), 16);
  if (!n || *n < 1 || *n > 0xFF) return std::nullopt;
  return *n;
}

}  // namespace

int16_t TypedCharacter(int vk) {
  // Virtual-key numbers of letters equal their upper-case ASCII codes, so key 'A' gives 'a', the
  // character typed without Shift.
  if (vk >= 'A' && vk <= 'Z') return static_cast<int16_t>(vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return static_cast<int16_t>(vk);
  if (vk >= VkNumpad0 && vk <= VkNumpad9) return static_cast<int16_t>('0' + vk - VkNumpad0);
  for (const auto& [key, c] : ControlCharacters)
    if (key == vk) return c;
  for (const PunctuationKey& k : Punctuation)
    if (k.vk == vk) return k.plain;
  return 0;
}

int KeyOfCharacter(char32_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 'A');
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<int>(c);
  if (c == ' ') return VkSpace;
  // Must precede the narrowing to char below, where U+0121 would turn into 0x21 and be taken for
  // '!'.
  if (c >= 0x80) return 0;
  // Searched before the punctuation table, and the keypad is not consulted: '*' gives the '8' key,
  // and '+' the main block's VkOemPlus.
  if (const size_t digit = ShiftedDigits.find(static_cast<char>(c)); digit != std::string_view::npos)
    return static_cast<int>('0' + digit);
  for (const PunctuationKey& k : Punctuation)
    if (c == static_cast<char32_t>(k.plain) || c == static_cast<char32_t>(k.shifted)) return k.vk;
  return 0;
}

std::optional<KeyStroke> KeyByName(std::string_view name) {
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(name[0]);
    // Only printable ASCII other than the space passes; the space bar is reached as "space".
    if (c <= ' ' || c >= 0x7F) return std::nullopt;
    const int vk = KeyOfCharacter(c);
    if (vk == 0) return std::nullopt;
    // Keeps the character as given, since the key alone loses the shift: "a" and "A" share a key
    // but differ here, and "!" gives key '1' with '!'.
    return KeyStroke{vk, static_cast<int16_t>(c)};
  }
  const std::string lower = Lower(name);
  for (const auto& [keyName, vk] : NamedKeys)
    if (keyName == lower) return KeyStroke{vk, TypedCharacter(vk)};
  if (const auto vk = FunctionKey(lower)) return KeyStroke{*vk, 0};
  // A number gets its character from the key, so "0x41" gives key 'A' typing 'a'.
  if (const auto vk = VirtualKeyNumber(lower)) return KeyStroke{*vk, TypedCharacter(*vk)};
  return std::nullopt;
}

}  // namespace zavik
