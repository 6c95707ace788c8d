// Stock objects and the handles of the built-in cursor, for the rest of the window
// system (a class background brush, the class cursor).
#ifndef TAVRINEL_GDI_OBJECTS_H
#define TAVRINEL_GDI_OBJECTS_H

#include "platform/winsys.h"

namespace gdi {

// GetStockObject(WHITE_BRUSH .. NULL_BRUSH) gives kStockBrushBase + 1 + index.
constexpr HGDIOBJ kStockBrushBase = 0x7F00;

// The colour a stock brush paints with. False for NULL_BRUSH (paints nothing) and for
// a handle that is no brush.
bool BrushColor(HBRUSH brush, COLORREF& color);
bool IsBrush(HBRUSH brush);  // a stock brush, NULL_BRUSH included

// What LoadCursor(0, IDC_ARROW) gives, and the four size cursors after it
// (IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS).
constexpr HCURSOR kArrowCursor = 0x7E01;
constexpr HCURSOR kSizeNwseCursor = 0x7E02;
constexpr HCURSOR kSizeNeswCursor = 0x7E03;
constexpr HCURSOR kSizeWeCursor = 0x7E04;
constexpr HCURSOR kSizeNsCursor = 0x7E05;

}  // namespace gdi

#endif
