// Printing characters onto a surface in the window text font. The glyphs are rendered by
// QPainter without antialiasing, so that the pixels are the same on every run.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include "display/surface.h"
#include "display/text_codec.h"

namespace zavik {

namespace {

// The first installed Mincho-like family (the window text font), at 16 pixels, that is
// 12 points at 96 dots per inch, so that a line fills a 16-pixel text cell.
QFont WindowFont(bool bold) {
  static const QString family = [] {
    for (const char* name : {"IPAMincho", "IPAGothic", "Noto Serif CJK JP", "Noto Sans CJK JP"})
      if (QFontDatabase::hasFamily(name)) return QString(name);
    return QString();
  }();
  QFont font;
  if (!family.isEmpty()) font.setFamily(family);
  font.setPixelSize(16);
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setBold(bold);
  return font;
}

}  // namespace

void Surface::Print(int x, int y, const QString& text, Rgb colour, bool bold) {
  if (text.isEmpty()) return;
  const QFont font = WindowFont(bold);
  const int ascent = QFontMetrics(font).ascent();
  // Nothing of a glyph reaches beyond two cells' width or height from its corner.
  if (x < -64 || y < -64 || x > Width() + 64 || y > Height() + 64) return;
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(font);
  painter.setPen(QColor(static_cast<QRgb>(0xFF000000u | colour)));
  painter.drawText(x, y + ascent, text);
}

void Surface::PrintByte(int x, int y, uint8_t code, Rgb colour, bool bold) {
  const char32_t c = DecodeCp932Byte(code);
  if (c) Print(x, y, QString::fromUcs4(&c, 1), colour, bold);
}

void Surface::PrintPair(int x, int y, uint8_t lead, uint8_t trail, Rgb colour, bool bold) {
  const char32_t c = DecodeCp932Pair(lead, trail);
  if (c) Print(x, y, QString::fromUcs4(&c, 1), colour, bold);
}

}  // namespace zavik
