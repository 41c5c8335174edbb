// The keyboard as ZAVIK applications see it: Windows virtual-key numbers, the names
// scripts give keys, and which key of the US layout types which character. One table for
// every host: the desktop maps its toolkit's keys onto these numbers, zavik-run its key
// names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zavik {

// Virtual-key numbers that are not the ASCII code of a letter or a digit (those are their
// upper-case ASCII codes: 'A' is 0x41, '0' is 0x30).
enum Vk : int {
  VkBack = 0x08, VkTab = 0x09, VkClear = 0x0C, VkReturn = 0x0D, VkShift = 0x10,
  VkControl = 0x11, VkMenu = 0x12, VkPause = 0x13, VkCapital = 0x14, VkKana = 0x15,
  VkKanji = 0x19, VkEscape = 0x1B, VkConvert = 0x1C, VkNonConvert = 0x1D, VkSpace = 0x20,
  VkPrior = 0x21, VkNext = 0x22, VkEnd = 0x23, VkHome = 0x24, VkLeft = 0x25, VkUp = 0x26,
  VkRight = 0x27, VkDown = 0x28, VkSnapshot = 0x2C, VkInsert = 0x2D, VkDelete = 0x2E,
  VkHelp = 0x2F, VkLWin = 0x5B, VkRWin = 0x5C, VkApps = 0x5D, VkSleep = 0x5F,
  VkNumpad0 = 0x60, VkNumpad9 = 0x69, VkMultiply = 0x6A, VkAdd = 0x6B, VkSubtract = 0x6D,
  VkDecimal = 0x6E, VkDivide = 0x6F, VkF1 = 0x70, VkF24 = 0x87, VkNumLock = 0x90,
  VkScroll = 0x91,
  VkOem1 = 0xBA,       // ;:
  VkOemPlus = 0xBB,    // =+
  VkOemComma = 0xBC,   // ,<
  VkOemMinus = 0xBD,   // -_
  VkOemPeriod = 0xBE,  // .>
  VkOem2 = 0xBF,       // /?
  VkOem3 = 0xC0,       // `~
  VkOem4 = 0xDB,       // [{
  VkOem5 = 0xDC,       // \|
  VkOem6 = 0xDD,       // ]}
  VkOem7 = 0xDE,       // '"
};

// A key stroke: the key's virtual-key number and the character it types (its CP932 code,
// 0 when the key types none).
struct KeyStroke {
  int vk = 0;
  int16_t typed = 0;
};

// The character a key types without Shift on the US layout: letters in lower case, the
// digit row and the keypad's digits and operators, the punctuation keys, Space, and the
// control characters of Enter (13), Backspace (8), Tab (9) and Escape (27). 0 for a key
// that types nothing (arrows, modifiers, function keys...).
int16_t TypedCharacter(int vk);

// The key that types `c` on the US layout, with or without Shift ('!' is the key 0x31,
// 'a' and 'A' the key 0x41), or 0 when no key of the main block types it.
int KeyOfCharacter(char32_t c);

// A key by its name in a script, ignoring case: a named key ("enter", "esc", "left",
// "pageup", "ctrl", "f1" to "f24"...), a single character that a key types ("a", "7",
// ";", "!"; the stroke types that very character), or a virtual-key number "0x01" to
// "0xFF" (the stroke types the key's own character, as TypedCharacter says). nullopt for
// anything else.
std::optional<KeyStroke> KeyByName(std::string_view name);

}  // namespace zavik
