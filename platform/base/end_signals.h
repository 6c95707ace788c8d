// The signals that ask the program to end (SIGTERM, SIGINT, SIGHUP): the first is taken
// as a close of the whole program, made at the next wait for input; a second ends the
// process at once.
#ifndef TAVRINEL_BASE_END_SIGNALS_H
#define TAVRINEL_BASE_END_SIGNALS_H

namespace base {

// Installs the handlers. Once per process, before the first wait.
void CatchEndSignals();

// A descriptor that becomes readable when an ending signal has come, for a screen's
// wait to watch beside its own; -1 before CatchEndSignals.
int EndSignalFd();

// Whether an ending signal has come since the last call; empties the descriptor.
bool TakeEndSignal();

}  // namespace base

#endif
