/*
 * Joins C++ and the page in two layers: JavaScript bodies call the page object, and thin functions
 * in zavik::web turn strings, booleans and arrays into the plain numbers and pointers those bodies
 * take. Outgoing text is decoded during the call, while pixels, glyph masks and input pass through
 * the module's own memory. The two dialogs await the page's answer, suspending their C++ caller
 * meanwhile; the other calls are synchronous. No state is kept here, but Module.page must be set
 * before the first call.
 */
#include "host/web/web_bridge.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

namespace {

// Strings made by the page with its allocator (malloc'ed UTF-8), freed here.
struct FreeString {
  void operator()(char* s) const { std::free(s); }
};
using PageString = std::unique_ptr<char, FreeString>;

EM_ASYNC_JS(int, js_show_box, (const char* text, int icon, int yesNo), {
  return await Module.page.showBox(UTF8ToString(text), icon, yesNo != 0);
});

// A cancelled dialog comes back as a null pointer. Otherwise the buffer is sized in UTF-8 bytes
// plus the closing zero, not in characters: a three-byte character followed by ".txt" takes 3 + 4
// + 1 = 8.
EM_ASYNC_JS(char*, js_choose_file, (const char* title, const char* filter), {
  const path = await Module.page.chooseFile(UTF8ToString(title), UTF8ToString(filter));
  if (path === null || path === undefined) return 0;
  const length = lengthBytesUTF8(path) + 1;
  const out = _malloc(length);
  stringToUTF8(path, out, length);
  return out;
});

EM_JS(void, js_window_created, (int slot), { Module.page.windowCreated(slot); });
EM_JS(void, js_window_geometry, (int slot, int visible, int left, int top, int width, int height), {
  Module.page.windowGeometry(slot, visible != 0, left, top, width, height);
});
EM_JS(void, js_window_caption, (int slot, const char* text), {
  Module.page.windowCaption(slot, UTF8ToString(text));
});
// The page gets a view of the caller's pixels, not a copy, so it must use or copy them before
// returning. A 2 x 3 window spans 24 bytes.
EM_JS(void, js_window_paint, (int slot, const uint8_t* rgba, int width, int height), {
  Module.page.windowPaint(slot, HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, js_window_gone, (int slot), { Module.page.windowGone(slot); });
EM_JS(void, js_play_tone, (const char* path), { Module.page.playTone(UTF8ToString(path)); });
EM_JS(void, js_stop_tone, (), { Module.page.stopTone(); });
EM_JS(int, js_offer_document, (const char* path), {
  return Module.page.offerDocument(UTF8ToString(path)) ? 1 : 0;
});
// The view is writable: what the page stores in it lands directly in the caller's side * side
// bytes.
EM_JS(void, js_render_glyph, (int c, int bold, uint8_t* mask, int side, int margin), {
  Module.page.renderGlyph(c, bold != 0, HEAPU8.subarray(mask, mask + side * side), side, margin);
});
// HEAPF64 is indexed in doubles, hence the shift: byte address 4096 is index 512. With nothing
// queued, `out` is left untouched.
EM_JS(int, js_next_input, (double* out), {
  const e = Module.page.nextInput();
  if (!e) return 0;
  for (let i = 0; i < 6; ++i) HEAPF64[(out >> 3) + i] = e[i];
  return 1;
});
EM_JS(double, js_wall_time_of_day, (), { return Module.page.wallTimeOfDay(); });
EM_JS(int, js_screen_width, (), { return Module.page.screenWidth(); });
EM_JS(int, js_screen_height, (), { return Module.page.screenHeight(); });
EM_JS(void, js_console_shown, (int visible), { Module.page.consoleShown(visible != 0); });
EM_JS(void, js_program_ended, (int status, const char* reason), {
  Module.page.programEnded(status, UTF8ToString(reason));
});

}  // namespace

namespace zavik::web {

bool ShowBox(const std::string& text, int icon, bool yesNo) { return js_show_box(text.c_str(), icon, yesNo) != 0; }

std::string ChooseFile(const std::string& title, const std::string& filter) {
  const PageString path(js_choose_file(title.c_str(), filter.c_str()));
  // The copy is made before `path` frees the page's buffer on return.
  return path ? std::string(path.get()) : std::string();
}

void WindowCreated(int slot) { js_window_created(slot); }
void WindowGeometry(int slot, bool visible, int left, int top, int width, int height) {
  js_window_geometry(slot, visible ? 1 : 0, left, top, width, height);
}
void WindowCaption(int slot, const std::string& utf8) { js_window_caption(slot, utf8.c_str()); }
void WindowPaint(int slot, const uint8_t* rgba, int width, int height) { js_window_paint(slot, rgba, width, height); }
void WindowGone(int slot) { js_window_gone(slot); }
void PlayTone(const std::string& path) { js_play_tone(path.c_str()); }
void StopTone() { js_stop_tone(); }
bool OfferDocument(const std::string& path) { return js_offer_document(path.c_str()) != 0; }
void RenderGlyph(char32_t c, bool bold, uint8_t* mask, int side, int margin) {
  js_render_glyph(static_cast<int>(c), bold ? 1 : 0, mask, side, margin);
}
// The array's six elements must match the loop count in js_next_input.
bool NextInput(std::array<double, 6>& event) { return js_next_input(event.data()) != 0; }
double WallTimeOfDay() { return js_wall_time_of_day(); }
int ScreenWidth() { return js_screen_width(); }
int ScreenHeight() { return js_screen_height(); }
void ConsoleShown(bool visible) { js_console_shown(visible ? 1 : 0); }
void ProgramEnded(int status, const std::string& reason) { js_program_ended(status, reason.c_str()); }

}  // namespace zavik::web
