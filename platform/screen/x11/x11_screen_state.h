// The X11 screen's state, shared by the files that make it up: the connection
// (x11_connection.cpp), the windows (x11_window.cpp, x11_screen.cpp), their pixels
// (x11_present.cpp) and the events read from the server (x11_events.cpp).
#ifndef TAVRINEL_SCREEN_X11_SCREEN_STATE_H
#define TAVRINEL_SCREEN_X11_SCREEN_STATE_H

#include <memory>
#include <vector>

#include "platform/base/sorted_map.h"
#include "platform/screen/x11/x11_connection.h"
#include "platform/screen/x11/x11_monitors.h"
#include "platform/screen/x11/x11_pending_input.h"
#include "platform/screen/x11/x11_screen.h"
#include "platform/screen/x11/x11_window.h"

namespace screen {

struct X11Screen::State {
  std::unique_ptr<Connection> x;
  Display* dpy = nullptr;  // x->dpy, named often
  Cursor cursors[5] = {};  // by PointerShape, each made when first shown

  bool monitorsKnown = false;
  std::vector<MonitorInfo> monitors;

  base::SortedMap<HWND, std::unique_ptr<XWin>> windows;  // each where it was made
  base::SortedMap<::Window, HWND> byId;
  PendingInput pending;       // read from the server, not yet handed out
  std::vector<HWND> order;    // every window, bottom to top, as last told
  std::vector<HWND> raised;   // the shown ones in the order last given to the server
  HWND focusWanted = 0;       // to be given the keyboard once it is mapped
  unsigned long focusSerial = 0;  // our latest request to move the keyboard
  bool pointerGrabbed = false;  // while a pop-up menu shows
  bool menuShown = false;       // a pop-up menu shows: the root's children are watched

  XWin* find(HWND h) {
    auto it = windows.find(h);
    return it == windows.end() ? nullptr : it->second.get();
  }
  XWin* findId(::Window id) {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : find(it->second);
  }
  HWND hwndOf(::Window id) {
    const XWin* w = findId(id);
    return w ? w->hwnd : 0;
  }

  void giveFocus(XWin& w);
  void updateMenuGrab();
  void applyStacking();
  // A window on the root was stacked or shown: pop-up menus stay above it.
  void keepMenusOnTop(::Window changed);
  void putConverted(XWin& w, const gdi::Surface& s, const gdi::Rect& d);
  // The pixels of `dirty` from `surface` into the window (X11Screen::present).
  void presentPixels(HWND hwnd, const gdi::Surface& surface, const gdi::Rect& dirty);

  // x11_events.cpp
  Cursor cursorFor(PointerShape shape);
  void useArrow();
  void readEvents();
  void translate(XEvent& ev);
  void onExpose(const XExposeEvent& e);
  void onConfigure(const XConfigureEvent& e);
  void onMap(const XMapEvent& e);
  void onButton(const XButtonEvent& e, bool down);
  void onMotion(const XMotionEvent& e);
  void onKey(XKeyEvent& e, bool down);
  void onClientMessage(const XClientMessageEvent& e);
  // Tells the manager which of its sync requests have been drawn (before we sleep).
  void answerSyncRequests();
  void onFocusIn(const XFocusChangeEvent& e);
  void onFocusOut(const XFocusChangeEvent& e);
  // RandR or the root's own ConfigureNotify: the monitors may be others now.
  void onDisplaysChanged(XEvent& ev);
};

}  // namespace screen

#endif
