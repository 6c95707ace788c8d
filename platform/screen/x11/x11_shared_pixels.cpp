#include "platform/screen/x11/x11_shared_pixels.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace screen {

namespace {

// While a segment is attached: the attach request, whether it failed, and the handler
// that every other error still goes to.
unsigned long attachSerial = 0;
bool attachFailed = false;
XErrorHandler otherErrors = nullptr;

int NoteAttachFailed(Display* dpy, XErrorEvent* e) {
  if (e->serial == attachSerial) {
    attachFailed = true;
    return 0;
  }
  return otherErrors ? otherErrors(dpy, e) : 0;
}

}  // namespace

gdi::Pixel* SharedPixels::allocate(size_t count) {
  if (!usable()) return nullptr;
  XShmSegmentInfo segment{};
  segment.shmid = shmget(IPC_PRIVATE, count * sizeof(gdi::Pixel), IPC_CREAT | 0600);
  if (segment.shmid < 0) return nullptr;
  segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  if (segment.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(segment.shmid, IPC_RMID, nullptr);
    return nullptr;
  }
  segment.readOnly = True;
  // Whether the server could attach it: its answer, if an error, comes to a handler
  // of our own while we wait.
  otherErrors = XSetErrorHandler(NoteAttachFailed);
  attachFailed = false;
  attachSerial = NextRequest(dpy_);
  XShmAttach(dpy_, &segment);
  XSync(dpy_, False);
  XSetErrorHandler(otherErrors);
  // Marked for removal once the server has it: the segment goes when the last of us
  // lets go, however we end.
  shmctl(segment.shmid, IPC_RMID, nullptr);
  if (attachFailed) {
    // A server on this machine that cannot see our memory after all (another IPC
    // namespace, say): it will not be asked again.
    shmdt(segment.shmaddr);
    usable_ = false;
    return nullptr;
  }
  auto* pixels = reinterpret_cast<gdi::Pixel*>(segment.shmaddr);
  segments_[pixels] = segment;
  return pixels;
}

void SharedPixels::release(gdi::Pixel* pixels) {
  auto it = segments_.find(pixels);
  if (it == segments_.end()) return;
  // The server keeps its own attachment until it has read the detach request, so our
  // mapping can go at once.
  if (dpy_) XShmDetach(dpy_, &it->second);
  shmdt(it->second.shmaddr);
  segments_.erase(it);
}

void SharedPixels::waitForServer() {
  // A round trip rather than the completion event: a request that failed sends no such
  // event, and waiting for one would hang.
  XSync(dpy_, False);
}

}  // namespace screen
