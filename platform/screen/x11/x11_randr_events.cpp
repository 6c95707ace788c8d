#include "platform/screen/x11/x11_randr_events.h"

#include <cstring>

#include <X11/Xlibint.h>
#include <xcb/randr.h>

namespace screen {

namespace {

// What an XEvent holds for a screen change: Xlib's common head, then the size.
struct ScreenChange {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  ::Window root;
  int width, height, widthMm, heightMm;
};
static_assert(sizeof(ScreenChange) <= sizeof(XEvent));

// The common head: the type without the sent-by-a-client bit, the request it came
// after (Xlib widens the wire's 16 bits), whether a client sent it.
void TakeHead(Display* dpy, XEvent* to, xEvent* wire, ::Window window) {
  std::memset(to, 0, sizeof *to);
  to->xany.type = wire->u.u.type & 0x7f;
  to->xany.serial = _XSetLastRequestRead(dpy, reinterpret_cast<xGenericReply*>(wire));
  to->xany.send_event = (wire->u.u.type & 0x80) != 0;
  to->xany.display = dpy;
  to->xany.window = window;
}

Bool ScreenChangeFromWire(Display* dpy, XEvent* to, xEvent* wire) {
  xcb_randr_screen_change_notify_event_t e;
  static_assert(sizeof e == sizeof *wire);
  std::memcpy(&e, wire, sizeof e);
  TakeHead(dpy, to, wire, e.root);
  ScreenChange change;
  std::memcpy(&change, to, sizeof change);
  // The server gives the size as the rotated picture has it: turned a quarter, the
  // screen's own width is the height given.
  const bool turned = e.rotation & (XCB_RANDR_ROTATION_ROTATE_90 | XCB_RANDR_ROTATION_ROTATE_270);
  change.width = turned ? e.height : e.width;
  change.height = turned ? e.width : e.height;
  change.widthMm = turned ? e.mheight : e.mwidth;
  change.heightMm = turned ? e.mwidth : e.mheight;
  std::memcpy(to, &change, sizeof change);
  return True;
}

// A CRTC, output or property changed: only that it happened is read.
Bool NotifyFromWire(Display* dpy, XEvent* to, xEvent* wire) {
  TakeHead(dpy, to, wire, 0);
  return True;
}

}  // namespace

void KeepRandrEvents(Display* dpy, int firstEvent) {
  XESetWireToEvent(dpy, firstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY, ScreenChangeFromWire);
  XESetWireToEvent(dpy, firstEvent + XCB_RANDR_NOTIFY, NotifyFromWire);
}

void TakeScreenSize(Display* dpy, const XEvent& screenChange) {
  ScreenChange change;
  std::memcpy(&change, &screenChange, sizeof change);
  for (int i = 0; i < ScreenCount(dpy); ++i) {
    Screen* screen = ScreenOfDisplay(dpy, i);
    if (RootWindowOfScreen(screen) != change.root) continue;
    screen->width = change.width;
    screen->height = change.height;
    screen->mwidth = change.widthMm;
    screen->mheight = change.heightMm;
  }
}

}  // namespace screen
