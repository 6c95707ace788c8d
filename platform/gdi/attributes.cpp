// A context's colours and background mode, and what it reports of its device.
#include "platform/gdi/dc.h"

namespace {

// Logical inch in pixels: the system font and the dialog units are laid out for it.
constexpr SHORT kPixelsPerInch = 96;

}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  gdi::DeviceContext* dc = gdi::LookupContext(hdc);
  if (!dc) return 0;
  COLORREF previous = dc->textColor;
  dc->textColor = color;
  return previous;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  gdi::DeviceContext* dc = gdi::LookupContext(hdc);
  if (!dc) return 0;
  COLORREF previous = dc->bkColor;
  dc->bkColor = color;
  return previous;
}

// 0, and no change, for an unknown context or mode.
SHORT SetBkMode(HDC hdc, SHORT mode) {
  gdi::DeviceContext* dc = gdi::LookupContext(hdc);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  SHORT previous = dc->bkMode;
  dc->bkMode = mode;
  return previous;
}

SHORT GetDeviceCaps(HDC hdc, SHORT index) {
  gdi::DeviceContext* dc = gdi::LookupContext(hdc);
  if (!dc) return 0;
  switch (index) {
    case HORZRES: return static_cast<SHORT>(dc->caps.horzRes);
    case VERTRES: return static_cast<SHORT>(dc->caps.vertRes);
    case HORZSIZE: return static_cast<SHORT>(dc->caps.horzSize);
    case VERTSIZE: return static_cast<SHORT>(dc->caps.vertSize);
    case LOGPIXELSX:
    case LOGPIXELSY: return kPixelsPerInch;
    default: return 0;
  }
}
