// Memory that the X server reads our surfaces' pixels from (MIT-SHM).
#ifndef TAVRINEL_SCREEN_X11_SHARED_PIXELS_H
#define TAVRINEL_SCREEN_X11_SHARED_PIXELS_H

#include <optional>

#include "platform/gdi/surface.h"
#include "platform/base/sorted_map.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace screen {

// Pixels in memory shared with the server (MIT-SHM): a surface there is shown by one
// request, without a copy. One segment per surface, attached when it is made. A
// segment's pixels are not changed while the server reads them: present waits for the
// server's word that it has. Whether the server could attach a segment is read only
// then, from the same round trip, so that the start waits for nothing more before its
// first picture; a segment it refused has its pixels sent by XPutImage instead.
class SharedPixels : public gdi::PixelMemory {
 public:
  // One segment: the server's name for it, and ours.
  struct Segment {
    xcb_shm_seg_t id = 0;
    int shmid = -1;
    char* address = nullptr;
    // The attach request, until its answer is read (checked: an error comes back to
    // us, not to the connection's error handler).
    std::optional<xcb_void_cookie_t> attach;
    bool refused = false;  // the server could not attach it: its pixels are ours alone
  };

  // The segments' requests go through xcb on Xlib's connection, in order with Xlib's own.
  explicit SharedPixels(Display* dpy) : dpy_(dpy), xcb_(XGetXCBConnection(dpy)) {}

  gdi::Pixel* allocate(size_t count) override;
  void release(gdi::Pixel* pixels) override;

  // The segment the server was asked to attach that holds `pixels`, or nullptr.
  Segment* segmentOf(const gdi::Pixel* pixels) {
    auto it = segments_.find(pixels);
    return it == segments_.end() || it->second.refused ? nullptr : &it->second;
  }
  // Until the server has read what the requests sent so far ask it to.
  void waitForServer();
  // Once waitForServer has returned: whether the server attached the segment, and so
  // showed what was put from it. A refusal is final for every later segment too.
  bool attached(Segment& segment);
  // The connection is closing: the server lets go of every segment itself, and what is
  // left is only unmapped when its surface goes.
  void disconnect() { dpy_ = nullptr; }
  // False once the server could not attach a segment: then the heap, and XPutImage.
  bool usable() const { return dpy_ && usable_; }

 private:
  Display* dpy_;
  xcb_connection_t* xcb_;
  bool usable_ = true;
  base::SortedMap<const gdi::Pixel*, Segment> segments_;
};

}  // namespace screen

#endif
