// Solid fills, inversions and frames, and the public calls built on them.
#include <algorithm>

#include "platform/gdi/draw.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/pixels.h"

namespace gdi {

namespace {

// The surface keeps a large fill as a solid rectangle rather than writing its pixels.
void FillWindowRect(DeviceContext& dc, const Rect& r, Pixel value) {
  ForEachVisibleArea(dc, r, [&](const Rect& p) { dc.surface->fill(p, value); });
}

void InvertWindowPixel(DeviceContext& dc, int x, int y) {
  ForEachVisible(dc, Rect{x, y, x + 1, y + 1}, [&](const Rect&) { *dc.surface->pixel(x, y) ^= 0xFFFFFF; });
}

constexpr COLORREF kStockColors[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};

}  // namespace

void FillSolid(DeviceContext& dc, const Rect& r, COLORREF color) {
  FillWindowRect(dc, r.offset(dc.originX, dc.originY), PixelFromColorRef(color));
}

void InvertRect(DeviceContext& dc, const Rect& r) {
  ForEachVisible(dc, r.offset(dc.originX, dc.originY), [&](const Rect& p) {
    for (int y = p.top; y < p.bottom; ++y) {
      Pixel* row = dc.surface->pixel(p.left, y);
      for (int x = 0; x < p.width(); ++x) row[x] ^= 0xFFFFFF;
    }
  });
}

void FrameSolid(DeviceContext& dc, const Rect& r, int thickness, COLORREF color) {
  if (thickness <= 0 || r.empty()) return;
  if (2 * thickness >= r.width() || 2 * thickness >= r.height()) {
    FillSolid(dc, r, color);
    return;
  }
  FillSolid(dc, {r.left, r.top, r.right, r.top + thickness}, color);
  FillSolid(dc, {r.left, r.bottom - thickness, r.right, r.bottom}, color);
  FillSolid(dc, {r.left, r.top + thickness, r.left + thickness, r.bottom - thickness}, color);
  FillSolid(dc, {r.right - thickness, r.top + thickness, r.right, r.bottom - thickness}, color);
}

// Inverts every other pixel of the rectangle's one-pixel border, those whose x + y (in
// the context's coordinates) is even, so drawing it twice gives the pixels back.
void DottedFrame(DeviceContext& dc, const Rect& r) {
  if (r.empty()) return;
  auto dot = [&](int x, int y) {
    if (((x + y) & 1) == 0) InvertWindowPixel(dc, x + dc.originX, y + dc.originY);
  };
  for (int x = r.left; x < r.right; ++x) {
    dot(x, r.top);
    if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    dot(r.left, y);
    if (r.right - 1 > r.left) dot(r.right - 1, y);
  }
}

bool IsBrush(HBRUSH brush) { return brush > kStockBrushBase && brush <= kStockBrushBase + 1 + NULL_BRUSH; }

bool BrushColor(HBRUSH brush, COLORREF& color) {
  if (!IsBrush(brush) || brush == kStockBrushBase + 1 + NULL_BRUSH) return false;
  color = kStockColors[brush - kStockBrushBase - 1];
  return true;
}

}  // namespace gdi

using gdi::DeviceContext;
using gdi::LookupContext;

HGDIOBJ GetStockObject(SHORT index) {
  if (index < WHITE_BRUSH || index > NULL_BRUSH) return 0;
  return static_cast<HGDIOBJ>(gdi::kStockBrushBase + 1 + index);
}

// A negative width or height extends the rectangle to the left of x or above y: the
// area is the one between x and x + width, and between y and y + height.
BOOL PatBlt(HDC hdc, SHORT x, SHORT y, SHORT width, SHORT height, DWORD rop) {
  DeviceContext* dc = LookupContext(hdc);
  if (!dc) return FALSE;
  COLORREF color;
  switch (rop) {
    case BLACKNESS: color = 0x000000; break;
    case WHITENESS: color = 0xFFFFFF; break;
    case PATCOPY: color = 0xFFFFFF; break;  // the context's brush, always the white one
    default: return FALSE;
  }
  int x0 = x, x1 = x + width, y0 = y, y1 = y + height;
  gdi::FillSolid(*dc, {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)}, color);
  return TRUE;
}

BOOL FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = LookupContext(hdc);
  if (!dc || !rect || !gdi::IsBrush(brush)) return FALSE;
  COLORREF color;
  if (gdi::BrushColor(brush, color)) gdi::FillSolid(*dc, {rect->left, rect->top, rect->right, rect->bottom}, color);
  return TRUE;
}
