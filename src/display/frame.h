// The geometry of the frame the player paints around an application's content: the
// borders, the title bar with its drag strip, close button and caption cells, and the
// content origin. Everything here is in surface pixels (X to the right, Y down, (0, 0) the
// surface's top-left corner); W is the surface's width. The content of w by h pixels sits
// at the origin (8, 29) of a surface of (w + 16) by (h + 37): 8 pixels of frame at the
// left, right and bottom, 29 pixels of frame and title bar at the top.
#pragma once

#include <cstdint>

namespace zavik::frame {

// The content origin: box positions and mouse positions count from here.
inline constexpr int ContentLeft = 8;
inline constexpr int ContentTop = 29;
// The frame below and to the right of the content.
inline constexpr int BorderRight = 8;
inline constexpr int BorderBottom = 8;

// The surface of a window whose content is `content` pixels wide or high (guest values,
// in 64 bits so that no sum overflows).
constexpr int64_t SurfaceWidth(int64_t content) { return content + ContentLeft + BorderRight; }
constexpr int64_t SurfaceHeight(int64_t content) { return content + ContentTop + BorderBottom; }

// A content position on the surface, and a surface position relative to the content.
constexpr int64_t SurfaceX(int64_t contentX) { return contentX + ContentLeft; }
constexpr int64_t SurfaceY(int64_t contentY) { return contentY + ContentTop; }
constexpr double ContentX(double surfaceX) { return surfaceX - ContentLeft; }
constexpr double ContentY(double surfaceY) { return surfaceY - ContentTop; }

// The title bar is painted from (TitleBarInset, TitleBarInset) to (W - 1 - TitleBarInset,
// TitleBarLastRow), both corners included.
inline constexpr int TitleBarInset = 3;
inline constexpr int TitleBarLastRow = 20;

// Presses above this row are title-bar actions (drag, close, the console toggle, the
// desktop's title-bar menu).
inline constexpr int TitleBarBottom = 25;
constexpr bool OnTitleBar(double y) { return y < TitleBarBottom; }

// A pixel of the bar's own colour: a press on a pixel of that colour drags the window.
inline constexpr int BarSampleX = 4;
inline constexpr int BarSampleY = 4;

// The drag strip: 4 <= X <= W - 24 and 4 <= Y < 21; a left press there drags the window.
constexpr bool OnDragStrip(double x, double y, int width) { return x >= 4 && x <= width - 24 && y >= 4 && y < 21; }

// A left press on the title bar right of X = W - 22 and below Y = 5 (and not a drag) arms
// the close button.
constexpr bool ArmsClose(double x, double y, int width) { return x > width - 22 && y > 5; }

// The close button's inside, W - 22 < X < W - 4 and 5 < Y < 21: a release there (armed,
// and not on the active bar's colour) closes the program.
constexpr bool OnCloseButton(double x, double y, int width) { return x > width - 22 && x < width - 4 && y > 5 && y < 21; }

// The caption cells of a title box: cell i is CaptionCellWidth by CaptionCellHeight pixels
// with its top-left corner at (CaptionLeft + CaptionCellWidth * i, CaptionTop).
inline constexpr int CaptionLeft = 24;
inline constexpr int CaptionTop = 4;
inline constexpr int CaptionCellWidth = 8;
inline constexpr int CaptionCellHeight = 16;
constexpr int64_t CaptionCellLeft(int64_t index) { return CaptionLeft + CaptionCellWidth * index; }

}  // namespace zavik::frame
