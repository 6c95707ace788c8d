// The pages of a thread's stack below the frame that is running: a deep call made once
// (the start's loading and drawing of its first glyphs, say) leaves them resident for
// the rest of the process, in every running copy. Given back, they come again as zero
// pages the next time a call goes that deep.
#ifndef TAVRINEL_BASE_UNUSED_STACK_H
#define TAVRINEL_BASE_UNUSED_STACK_H

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace base {

// Gives the system back the calling thread's stack pages below the caller's frame, but
// for two pages kept for the calls it makes next (the C library does the same to a
// finished thread's stack that it keeps for reuse). Nothing below the stack pointer is
// live, so no value is lost. A few microseconds: one system call, and for a thread
// other than the main one the bounds its C library keeps.
inline void ReleaseUnusedStack() {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // This frame, on the thread's own stack (a local's address may not be: a sanitizer
  // can keep locals elsewhere).
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const uintptr_t to = (here & ~(page - 1)) - 2 * page;
  uintptr_t from = 0;
  if (gettid() == getpid()) {
    // The main thread's stack grows down into room where nothing else is mapped (the
    // kernel keeps its guard gap, a megabyte by default, free below it, and far more
    // in the usual layout), and its bounds are known only from /proc/self/maps, whose
    // reading costs some 80 us: the megabyte below this frame is looked at instead,
    // far deeper than a start goes. What was never touched is passed over.
    constexpr uintptr_t kReach = uintptr_t{1} << 20;
    from = to > kReach ? to - kReach : 0;
  } else {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* lowest = nullptr;
    size_t size = 0;
    const int got = pthread_attr_getstack(&attr, &lowest, &size);
    pthread_attr_destroy(&attr);
    if (got != 0 || !lowest) return;
    from = (reinterpret_cast<uintptr_t>(lowest) + page - 1) & ~(page - 1);
  }
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

}  // namespace base

#endif
