/*
 * The handler puts a byte in a pipe for a wait to poll and TakeEndSignal to drain; `pending` stays
 * set from then on.
 */
#include "platform/base/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace base {

namespace {

int pipeRead = -1, pipeWrite = -1;
volatile sig_atomic_t pending = 0;

void OnEndSignal(int sig) {
  if (pending) {
    // Asked again before the first was done: at once, as the signal itself would.
    std::signal(sig, SIG_DFL);
    // Blocked while its handler runs, the signal takes effect on return.
    raise(sig);
    return;
  }
  pending = 1;
  char byte = 1;
  ssize_t ignored = write(pipeWrite, &byte, 1);
  (void)ignored;
}

}  // namespace

void CatchEndSignals() {
  if (pipeRead >= 0) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  // Set before the handlers are installed, so that none writes to -1.
  pipeRead = fds[0];
  pipeWrite = fds[1];
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int EndSignalFd() { return pipeRead; }

bool TakeEndSignal() {
  if (pipeRead < 0) return false;
  char buffer[16];
  // The pipe is non-blocking, so the loop ends once it is empty.
  bool any = false;
  while (read(pipeRead, buffer, sizeof buffer) > 0) any = true;
  return any;
}

}  // namespace base
