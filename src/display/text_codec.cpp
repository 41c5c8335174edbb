#include "display/text_codec.h"

#include <QStringDecoder>

#include "display/font_code.h"

namespace zavik {

namespace {

// The decoder keeps no state between calls (Stateless), so a malformed byte never
// changes how the next text decodes. Its substitution character marks what it could not
// decode.
QString Decode(const char* bytes, qsizetype length) {
  QStringDecoder decoder("Shift_JIS", QStringDecoder::Flag::Stateless);
  if (!decoder.isValid()) return {};
  QString text = decoder.decode(QByteArrayView(bytes, length));
  if (decoder.hasError() || text.contains(QChar(0x1A)) || text.contains(QChar::ReplacementCharacter))
    return {};
  return text;
}

}  // namespace

QString DecodeCp932Byte(uint8_t code) {
  if (code < 0x20 || code == 0x7F) return {};
  if (code < 0x80) return QString(QChar(code));  // ASCII, 0x5C a backslash
  if (code >= 0xA1 && code <= 0xDF) return QString(QChar(0xFF61 + (code - 0xA1)));
  return {};
}

QString DecodeCp932Pair(uint8_t lead, uint8_t trail) {
  if (!IsSjisLead(lead) || !IsSjisTrail(trail)) return {};
  const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  return Decode(bytes, 2);
}

std::string Cp932ToUtf8(const std::string& bytes) {
  QString text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (IsSjisLead(b) && i + 1 < bytes.size()) {
      const QString pair = DecodeCp932Pair(b, static_cast<uint8_t>(bytes[i + 1]));
      if (!pair.isEmpty()) {
        text += pair;
        ++i;
        continue;
      }
    }
    text += DecodeCp932Byte(b);
  }
  return text.toStdString();
}

}  // namespace zavik
