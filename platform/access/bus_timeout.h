// How long a call to the desktop may take, when an sd-bus connection wants to run next,
// and whether it has anything to do, for the program's wait: linked into the watch and
// the bridge alike.
#ifndef TAVRINEL_ACCESS_BUS_TIMEOUT_H
#define TAVRINEL_ACCESS_BUS_TIMEOUT_H

#include <poll.h>
#include <systemd/sd-bus.h>

#include <cstdint>

namespace a11y {

// A call the desktop has not answered in this long has failed; the program never
// waits for one.
inline constexpr uint64_t kCallTimeoutUsec = 5'000'000;

// When `bus` wants to run next, as a poll timeout in ms lowered into *timeoutMs.
void LowerTimeout(sd_bus* bus, int* timeoutMs);

// Whether `bus` has anything to do after the wait: its descriptor (`polled`, as the
// wait left it; null where it was not polled) had something, or its time came (a
// call's timeout, or a message sd-bus already holds, for which it asks for no wait).
// A bus with neither has nothing to read, and processing it would only ask the
// socket to say so: each request a reader makes wakes the program once, and only the
// connection it came on is read.
bool Due(sd_bus* bus, const pollfd* polled);

}  // namespace a11y

#endif
