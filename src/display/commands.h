// The display commands of the API gate, and the window routines other parts use. Each
// command reads its parameters with ReadParam.
#pragma once

#include <cstdint>
#include <string>

namespace zavik {

struct Player;
class HostWindow;

void WindowOpen(Player& p);        // 0x20
void TextboxOpen(Player& p);       // 0x28
void GraphicsBoxOpen(Player& p);   // 0x30
void PutString(Player& p);         // 0x40
void ImageDraw(Player& p);         // 0x4C
void LineDraw(Player& p);          // 0x54
void GraphicsBoxFlush(Player& p);  // 0x58
void FontDefine(Player& p);        // 0xE0
void FontsetSelect(Player& p);     // 0xE8
void TextDecode(Player& p);        // 0xEC

void BuildPalette16(Player& p);
void DrawFrame(Player& p, int slot);
void SizeWindow(Player& p, HostWindow& window, int width, int height);
void SetWindowColours(Player& p, uint32_t hwnd, int bar, int text);
void RedrawTextBox(Player& p, int32_t box, int32_t column, int32_t row, int32_t count, int32_t rows);
void RedrawGraphicsBox(Player& p, int32_t box, int32_t column, int32_t row, int32_t count, int32_t rows);
// Loads the font bitmap picture file; records whether it succeeded.
void LoadFontBitmap(Player& p, const std::string& path);
// Closes every application window (the "reset" toggle).
void CloseAllWindows(Player& p);

}  // namespace zavik
