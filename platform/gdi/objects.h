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

// What LoadCursor(0, IDC_ARROW) gives.
constexpr HCURSOR kArrowCursor = 0x7E01;

}  // namespace gdi

#endif
