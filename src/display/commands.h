// The display commands of the API gate, and the window routines other parts use. Each
// command reads its parameters with ReadParam.
#pragma once

#include <cstdint>
#include <string>

namespace zavik {

struct System;
class HostWindow;

void WindowOpen(System& p);        // 0x20
void TextboxOpen(System& p);       // 0x28
void GraphicsBoxOpen(System& p);   // 0x30
void PutString(System& p);         // 0x40
void ImageDraw(System& p);         // 0x4C
void LineDraw(System& p);          // 0x54
void GraphicsBoxFlush(System& p);  // 0x58
void FontDefine(System& p);        // 0xE0
void FontsetSelect(System& p);     // 0xE8
void TextDecode(System& p);        // 0xEC

void BuildPalette16(System& p);
void DrawFrame(System& p, int slot);
void SizeWindow(System& p, HostWindow& window, int width, int height);
void SetWindowColours(System& p, uint32_t hwnd, int bar, int text);
void RedrawTextBox(System& p, int32_t box, int32_t column, int32_t row, int32_t count, int32_t rows);
void RedrawGraphicsBox(System& p, int32_t box, int32_t column, int32_t row, int32_t count, int32_t rows);
// Loads the font bitmap picture file; records whether it succeeded.
void LoadFontBitmap(System& p, const std::string& path);
// Closes every application window (the "reset" toggle).
void CloseAllWindows(System& p);

}  // namespace zavik
