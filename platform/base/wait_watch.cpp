/*
 * Forwards each wait to one borrowed watch, which must outlive its registration.
 */
#include "platform/base/wait_watch.h"

namespace base {

namespace {

const WaitWatch* current = nullptr;

}  // namespace

void SetWaitWatch(const WaitWatch* watch) { current = watch; }

int PrepareWaitWatch(pollfd* fds, int max, int* timeoutMs) {
  // Without a watch, `*timeoutMs` stays as the caller set it.
  return current ? current->prepare(fds, max, timeoutMs) : 0;
}

bool RunWaitWatch(const pollfd* fds, int count) {
  if (!current) return false;
  current->ready(fds, count);
  return true;
}

}  // namespace base
