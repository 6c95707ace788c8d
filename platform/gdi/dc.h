// Device contexts: where a window's drawing goes, with its colours and clipping.
//
// A context is made by GetDC or BeginPaint (for a client area) or by the window system
// itself (for the frame, menus and controls). It draws into the top-level window's
// Surface; `origin` is the window-relative position of the context's (0,0) and
// `clip` the window-relative pixels it may touch.
#ifndef TAVRINEL_GDI_DC_H
#define TAVRINEL_GDI_DC_H

#include <cstdint>
#include <string>

#include "platform/gdi/geometry.h"
#include "platform/gdi/surface.h"
#include "platform/winsys.h"

namespace gdi {

// What the display reports for the monitor that shows the window.
struct DeviceCaps {
  int horzRes = 0, vertRes = 0;    // pixels
  int horzSize = 0, vertSize = 0;  // millimetres
};

struct DeviceContext {
  HWND window = 0;
  bool clientArea = false;  // made for the client area (GetDC, BeginPaint)
  Surface* surface = nullptr;
  int originX = 0, originY = 0;
  Region clip;
  DeviceCaps caps;
  COLORREF textColor = 0x000000;
  COLORREF bkColor = 0xFFFFFF;
  SHORT bkMode = OPAQUE;
};

struct DcSetup {
  HWND window = 0;
  bool clientArea = false;
  Surface* surface = nullptr;
  int originX = 0, originY = 0;
  Region clip;  // window-relative; intersected with the surface's area
  DeviceCaps caps;
};

// Makes a context with the default colours and an opaque background. 0 when the
// table is full (a context is never kept across messages, so a few suffice).
HDC CreateContext(const DcSetup& setup);
void DeleteContext(HDC hdc);
DeviceContext* LookupContext(HDC hdc);  // nullptr for an unknown handle

// Keeps the text of the last DrawText made on a client-area context of `window`, which
// examine::LastClientText (platform/examine.h) hands on; empty when there was none.
void NoteClientText(HWND window, const char* text, int count);
const std::string& LastClientText(HWND window);
void ForgetWindow(HWND window);  // drops what is kept for a destroyed window

}  // namespace gdi

#endif
