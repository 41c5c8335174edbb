// Placeholders until the display lands.
#include "display/commands.h"
#include "display/input.h"
#include "player.h"

namespace zavik {

// The functions here have empty bodies and unnamed parameters: a call returns at once, with its
// arguments unread and unchanged.
void WindowOpen(Player&) {}
void TextboxOpen(Player&) {}
void GraphicsBoxOpen(Player&) {}
void PutString(Player&) {}
void ImageDraw(Player&) {}
void LineDraw(Player&) {}
void GraphicsBoxFlush(Player&) {}
void SignalDefine(Player&) {}
void FontDefine(Player&) {}
void FontsetSelect(Player&) {}
void TextDecode(Player&) {}
// Overloads are told apart by their first parameter: the BuildPalette16 that takes a System fills
// the sixteen colours, this one sets none.
void BuildPalette16(Player&) {}
void DrawFrame(Player&, int) {}
void SizeWindow(Player&, HostWindow&, int, int) {}
void SetWindowColours(Player&, uint32_t, int, int) {}
void RedrawTextBox(Player&, int32_t, int32_t, int32_t, int32_t, int32_t) {}
// Opens no file and returns nothing a caller could test.
void LoadFontBitmap(Player&, const std::string&) {}
void CloseAllWindows(Player&) {}
void KeyDown(Player&, int, int) {}
void KeyPress(Player&, int, int16_t) {}
void KeyUp(Player&, int, int) {}
void MouseDown(Player&, int, double, double, int) {}
void MouseMove(Player&, int, double, double, int) {}
void MouseUp(Player&, int, double, double, int) {}
void WindowActivated(Player&, int, bool) {}

}  // namespace zavik
