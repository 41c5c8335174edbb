/*
 * Draws characters with QPainter and turns them into glyph masks. The constructor prepares a
 * regular and a bold font with their ascents; Render draws white on a black scratch picture
 * through Draw, then passes the lit pixels to GlyphFromMask together with the cell's corner.
 */
#include "host/qt/window_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <vector>

namespace zavik {

namespace {

QString WindowFontFamily() {
  // The order is the preference; with none installed the empty name leaves Qt's default family in
  // MakeFont.
  for (const char* name : {"IPAMincho", "IPAGothic", "Noto Serif CJK JP", "Noto Sans CJK JP"})
    if (QFontDatabase::hasFamily(name)) return QString(name);
  return QString();
}

QFont MakeFont(const QString& family, bool bold) {
  QFont font;
  if (!family.isEmpty()) font.setFamily(family);
  font.setPixelSize(16);
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setBold(bold);
  return font;
}

// The scratch picture a glyph is rendered on, with the cell corner at (Margin, Margin):
// no glyph of a 16-pixel font reaches farther than that from its corner.
constexpr int Margin = 64;
// 192 pixels: 64 before the cell's corner and 128 from it on, so parts reaching left of or above
// the cell are kept.
constexpr int ScratchSide = 3 * Margin;

}  // namespace

QtWindowFont::QtWindowFont() {
  const QString family = WindowFontFamily();
  for (int bold = 0; bold < 2; ++bold) {
    fonts_[bold] = MakeFont(family, bold != 0);
    ascents_[bold] = QFontMetrics(fonts_[bold]).ascent();
  }
}

void QtWindowFont::Draw(QImage& image, int x, int y, char32_t c, Rgb colour, bool bold) const {
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(fonts_[bold]);
  painter.setPen(QColor(static_cast<QRgb>(OpaquePixel(colour))));
  // drawText wants the baseline, not the top: with y 64 and an ascent of 14 it is given 78.
  painter.drawText(x, y + ascents_[bold], QString::fromUcs4(&c, 1));
}

Glyph QtWindowFont::Render(char32_t c, bool bold) const {
  QImage scratch(ScratchSide, ScratchSide, QImage::Format_RGB32);
  scratch.fill(Qt::black);
  Draw(scratch, Margin, Margin, c, 0xFFFFFF, bold);
  std::vector<bool> mask(static_cast<size_t>(ScratchSide) * ScratchSide);
  for (int y = 0; y < ScratchSide; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
    // The top byte is masked off because Format_RGB32 holds 0xFF there, so even black would count
    // as set.
    for (int x = 0; x < ScratchSide; ++x) mask[static_cast<size_t>(y) * ScratchSide + x] = (row[x] & 0xFFFFFFu) != 0;
  }
  return GlyphFromMask(mask, ScratchSide, ScratchSide, Margin, Margin);
}

}  // namespace zavik
