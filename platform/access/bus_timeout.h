// When an sd-bus connection wants to run next, for the program's wait: linked into the
// watch and the bridge alike.
#ifndef TAVRINEL_ACCESS_BUS_TIMEOUT_H
#define TAVRINEL_ACCESS_BUS_TIMEOUT_H

#include <systemd/sd-bus.h>

namespace a11y {

// When `bus` wants to run next, as a poll timeout in ms lowered into *timeoutMs.
void LowerTimeout(sd_bus* bus, int* timeoutMs);

}  // namespace a11y

#endif
