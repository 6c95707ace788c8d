#include "platform/screen/x11/x11_shared_pixels.h"

#include <cstdlib>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace screen {

gdi::Pixel* SharedPixels::allocate(size_t count) {
  if (!usable()) return nullptr;
  Segment segment;
  segment.shmid = shmget(IPC_PRIVATE, count * sizeof(gdi::Pixel), IPC_CREAT | 0600);
  if (segment.shmid < 0) return nullptr;
  segment.address = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  if (segment.address == reinterpret_cast<char*>(-1)) {
    shmctl(segment.shmid, IPC_RMID, nullptr);
    return nullptr;
  }
  // Whether the server could attach it: a checked request, whose error, if any, comes
  // back to us here rather than to the connection's error handler.
  segment.id = xcb_generate_id(xcb_);
  xcb_generic_error_t* refused =
      xcb_request_check(xcb_, xcb_shm_attach_checked(xcb_, segment.id, static_cast<uint32_t>(segment.shmid), 1));
  // Marked for removal once the server has it: the segment goes when the last of us
  // lets go, however we end.
  shmctl(segment.shmid, IPC_RMID, nullptr);
  if (refused) {
    // A server on this machine that cannot see our memory after all (another IPC
    // namespace, say): it will not be asked again.
    std::free(refused);
    shmdt(segment.address);
    usable_ = false;
    return nullptr;
  }
  auto* pixels = reinterpret_cast<gdi::Pixel*>(segment.address);
  segments_[pixels] = segment;
  return pixels;
}

void SharedPixels::release(gdi::Pixel* pixels) {
  auto it = segments_.find(pixels);
  if (it == segments_.end()) return;
  // The server keeps its own attachment until it has read the detach request, so our
  // mapping can go at once.
  if (dpy_) xcb_shm_detach(xcb_, it->second.id);
  shmdt(it->second.address);
  segments_.erase(it);
}

void SharedPixels::waitForServer() {
  // A round trip rather than the completion event: a request that failed sends no such
  // event, and waiting for one would hang.
  XSync(dpy_, False);
}

}  // namespace screen
