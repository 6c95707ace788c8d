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
  // Its answer is read with the first picture's (attached).
  segment.id = xcb_generate_id(xcb_);
  segment.attach = xcb_shm_attach_checked(xcb_, segment.id, static_cast<uint32_t>(segment.shmid), 1);
  // Marked for removal at once: the segment goes when the last of us and the server
  // lets go, however we end; the server attaches it by its id before that.
  shmctl(segment.shmid, IPC_RMID, nullptr);
  auto* pixels = reinterpret_cast<gdi::Pixel*>(segment.address);
  segments_[pixels] = segment;
  return pixels;
}

void SharedPixels::release(gdi::Pixel* pixels) {
  auto it = segments_.find(pixels);
  if (it == segments_.end()) return;
  // The server keeps its own attachment until it has read the detach request, so our
  // mapping can go at once.
  if (dpy_ && !it->second.refused) {
    if (it->second.attach) xcb_discard_reply(xcb_, it->second.attach->sequence);
    xcb_shm_detach(xcb_, it->second.id);
  }
  shmdt(it->second.address);
  segments_.erase(it);
}

bool SharedPixels::attached(Segment& segment) {
  if (segment.attach) {
    // The round trip of waitForServer came after the attach: its error, if any, is
    // here already, and reading it asks the server nothing.
    xcb_generic_error_t* refused = xcb_request_check(xcb_, *segment.attach);
    segment.attach.reset();
    if (refused) {
      // A server on this machine that cannot see our memory after all (another IPC
      // namespace, say): it will not be asked again.
      std::free(refused);
      segment.refused = true;
      usable_ = false;
    }
  }
  return !segment.refused;
}

void SharedPixels::waitForServer() {
  // A round trip rather than the completion event: a request that failed sends no such
  // event, and waiting for one would hang.
  XSync(dpy_, False);
}

}  // namespace screen
