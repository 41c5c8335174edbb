// make_glyph_atlas OUT: the window text font's atlas (display/glyph_atlas.h), every
// character the guest can print rendered by the desktop's renderer, for the web page.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "display/glyph_atlas.h"
#include "host/qt/window_font.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_glyph_atlas OUT\n";
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const zavik::QtWindowFont font;
  const std::vector<uint8_t> atlas = zavik::EncodeGlyphAtlas(font, zavik::WindowFontCharacters());
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(atlas.data()), static_cast<std::streamsize>(atlas.size()));
  if (!out.flush()) {
    std::cerr << "make_glyph_atlas: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
