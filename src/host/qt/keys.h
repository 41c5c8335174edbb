// Qt key events as the Windows virtual-key numbers and CP932 character codes that ZAVIK
// applications were written against.
#pragma once

#include <QString>
#include <Qt>
#include <cstdint>
#include <optional>
#include <vector>

namespace zavik {

// The virtual-key number of a Qt key, or 0 when the key has none. Keys on the keypad
// (KeypadModifier) get the numpad numbers. Shifted symbols of the US layout map back to
// the key that types them ('!' is the key 0x31), since a virtual key names the key, not
// the character.
int VirtualKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The CP932 code of one typed character as a signed 16-bit value: ASCII and half-width
// katakana as their byte, a double-byte character as lead * 256 + trail (negative).
// Control characters are passed on as they are (Enter 13, Ctrl+A 1). nullopt for an
// empty text and for a character CP932 cannot encode.
std::optional<int16_t> Cp932Code(const QString& character);

// The codes of every character of a text (a key's text, an input-method commit); the
// characters CP932 cannot encode are left out.
std::vector<int16_t> Cp932Codes(const QString& text);

}  // namespace zavik
