// Descriptors that a screen's wait for input watches beside its own: a part of the
// program that talks to another process on a socket of its own (the accessibility
// bridge's buses) sets a watch, and each screen's wait polls what it asks for and lets
// it run when something came or its timeout passed, then looks at the queue again.
//
// One watch at a time, set and cleared by its owner; without one the waits are as
// before.
#ifndef TAVRINEL_BASE_WAIT_WATCH_H
#define TAVRINEL_BASE_WAIT_WATCH_H

#include <poll.h>

namespace base {

// The most descriptors one watch asks for (the bridge's: the session bus, the
// accessibility bus, its listening socket and its direct peers).
inline constexpr int kMaxWaitWatched = 8;

struct WaitWatch {
  // Writes up to `max` descriptors to watch (fd and events) and lowers `*timeoutMs`
  // (-1: none) to when it must run even if nothing came; answers how many it wrote.
  int (*prepare)(pollfd* fds, int max, int* timeoutMs);
  // After the poll: the same descriptors with their revents (zero where nothing came).
  void (*ready)(const pollfd* fds, int count);
};

// Null clears it.
void SetWaitWatch(const WaitWatch* watch);

// For a screen's wait: the watch's descriptors (none without a watch) and timeout.
int PrepareWaitWatch(pollfd* fds, int max, int* timeoutMs);
// Runs the watch after the poll. Answers whether it ran, so that the wait returns to
// the queue, where what it did (a posted message, say) is taken.
bool RunWaitWatch(const pollfd* fds, int count);

}  // namespace base

#endif
