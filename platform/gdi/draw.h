// Drawing primitives that the window system uses for what it draws itself (the frame,
// menus, dialog controls) and that the public GDI calls are built on.
//
// Every coordinate is relative to the context's origin; every primitive clips to the
// context's clip region and marks what it touched dirty on the surface.
#ifndef TAVRINEL_GDI_DRAW_H
#define TAVRINEL_GDI_DRAW_H

#include <string>

#include "platform/gdi/dc.h"
#include "platform/gdi/geometry.h"
#include "platform/kernel/resource.h"

namespace gdi {

// The system font: DejaVu Sans rendered so that its character height (tmHeight) is 16
// pixels at 96 dots per inch, in proportion at the current scale (gdi/scale.h). The
// same pixels on every backend.
struct FontMetrics {
  int height = 0;  // ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
};
const FontMetrics& SystemFontMetrics();
int TextWidth(const char* text, int count);

void FillSolid(DeviceContext& dc, const Rect& r, COLORREF color);
void InvertRect(DeviceContext& dc, const Rect& r);
void FrameSolid(DeviceContext& dc, const Rect& r, int thickness, COLORREF color);
void DottedFrame(DeviceContext& dc, const Rect& r);  // the focus rectangle
// One line of text whose character cell starts at (x, y); in opaque mode the cells
// take `bg` first. Returns the width drawn.
int DrawTextLine(DeviceContext& dc, int x, int y, const char* text, int count, COLORREF fg, COLORREF bg,
                 bool opaque);
void DrawIconImage(DeviceContext& dc, int x, int y, const kernel::IconImage& icon);
// A picture kept as rows of text, '#' for a pixel in `color` and anything else for
// none, drawn `width` by `height` pixels at (x, y) by repeating its pixels.
void FillPattern(DeviceContext& dc, int x, int y, const char* const* rows, int columns, int rowCount, int width,
                 int height, COLORREF color);
// The icon at the current scale, its pixels repeated (the same icon at 96 dots per inch).
kernel::IconImage ScaleIcon(const kernel::IconImage& icon);

// Icons loaded by LoadIcon, at the current scale.
const kernel::IconImage* LookupIcon(HICON icon);
// The resource name a loaded icon was loaded by: its name in upper case, or "#" and
// its number. False for a handle that is no loaded icon.
bool IconResourceName(HICON icon, std::string& name);

}  // namespace gdi

#endif
