#include "platform/screen/x11/x11_cursor.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include "platform/base/library_call.h"
#include "platform/screen/cursor_theme.h"
#include "platform/screen/x11/x11_dpi.h"

#include <X11/Xcursor/Xcursor.h>
// The core cursor is asked for with a request of our own: XCreateGlyphCursor (which
// the cursor library's own fallback calls too) would first look for the cursor library
// dynamically, bringing a second copy of Xlib into a program that has its own linked in.
#include <X11/Xlibint.h>

namespace screen {

namespace {

// The cursor library, loaded when the first themed pointer is wanted rather than with
// the program: the first picture needs no pointer shape, and the library brings
// libXfixes with it. Where it cannot be loaded, every shape is the server's own.
struct CursorLibrary {
  decltype(&XcursorGetTheme) getTheme = nullptr;
  decltype(&XcursorGetDefaultSize) getDefaultSize = nullptr;
  decltype(&XcursorLibraryLoadImages) libraryLoadImages = nullptr;
  decltype(&XcursorImagesLoadCursor) imagesLoadCursor = nullptr;
  decltype(&XcursorImagesDestroy) imagesDestroy = nullptr;

  bool loaded() const { return getTheme && getDefaultSize && libraryLoadImages && imagesLoadCursor && imagesDestroy; }
};

// Loaded once, on first use (on the window system's one thread), and kept.
CursorLibrary cursorLibrary;
bool cursorLibraryTried = false;

const CursorLibrary& Xcursor() {
  if (!cursorLibraryTried) {
    cursorLibraryTried = true;
    if (void* so = dlopen("libXcursor.so.1", RTLD_LAZY | RTLD_LOCAL)) {
      base::TakeCall(so, "XcursorGetTheme", cursorLibrary.getTheme);
      base::TakeCall(so, "XcursorGetDefaultSize", cursorLibrary.getDefaultSize);
      base::TakeCall(so, "XcursorLibraryLoadImages", cursorLibrary.libraryLoadImages);
      base::TakeCall(so, "XcursorImagesLoadCursor", cursorLibrary.imagesLoadCursor);
      base::TakeCall(so, "XcursorImagesDestroy", cursorLibrary.imagesDestroy);
    }
  }
  return cursorLibrary;
}

// Kept apart from the screen's own owners (x11_owners.h): the protocol header below
// does not mix with the window system's types.
struct ImagesFree {
  void operator()(XcursorImages* images) const { Xcursor().imagesDestroy(images); }
};
using CursorImages = std::unique_ptr<XcursorImages, ImagesFree>;

Cursor CoreCursor(Display* dpy, unsigned shape) {
  Font font = XLoadFont(dpy, "cursor");
  LockDisplay(dpy);
  xCreateGlyphCursorReq* req = nullptr;
  GetReq(CreateGlyphCursor, req);
  Cursor cursor = XAllocID(dpy);  // after the request is begun, as Xlib's own requests do
  req->cid = static_cast<CARD32>(cursor);
  req->source = req->mask = static_cast<CARD32>(font);
  req->sourceChar = static_cast<CARD16>(shape);
  req->maskChar = static_cast<CARD16>(shape + 1);  // each shape's mask follows it in the font
  req->foreRed = req->foreGreen = req->foreBlue = 0;
  req->backRed = req->backGreen = req->backBlue = 0xFFFF;
  UnlockDisplay(dpy);
  SyncHandle();
  XUnloadFont(dpy, font);  // the cursor keeps what it needs
  return cursor;
}

bool NamesASize(const char* text) { return text && std::atoi(text) > 0; }

// The size the theme's pictures are taken at: the desktop's own (XCURSOR_SIZE, else
// Xcursor.size), else sixteen points at the density the window system runs at, where
// one is set (TAVRINEL_DPI, else Xft.dpi), else the cursor library's guess from the
// screen's size. This is the cursor library's own order, with TAVRINEL_DPI in it.
int ThemeCursorSize(Display* dpy) {
  if (!NamesASize(std::getenv("XCURSOR_SIZE")) && !NamesASize(XGetDefault(dpy, "Xcursor", "size")))
    if (std::optional<int> dpi = ChosenDpi(dpy)) return CursorSizeAtDpi(*dpi);
  return Xcursor().getDefaultSize(dpy);
}

}  // namespace

Cursor LoadThemedCursor(Display* dpy, const char* const* names, int count, unsigned fontGlyph) {
  const CursorLibrary& xcursor = Xcursor();
  if (!xcursor.loaded()) return CoreCursor(dpy, fontGlyph);
  const char* theme = xcursor.getTheme(dpy);
  int size = ThemeCursorSize(dpy);
  for (int i = 0; i < count; ++i)
    if (CursorImages images{xcursor.libraryLoadImages(names[i], theme, size)})
      if (Cursor themed = xcursor.imagesLoadCursor(dpy, images.get())) return themed;
  return CoreCursor(dpy, fontGlyph);
}

}  // namespace screen
