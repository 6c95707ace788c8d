#include "platform/access/bus_timeout.h"

#include <time.h>

#include <algorithm>
#include <cstdint>

namespace a11y {

void LowerTimeout(sd_bus* bus, int* timeoutMs) {
  uint64_t until = 0;
  if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX) return;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t nowUsec = uint64_t(now.tv_sec) * 1'000'000 + uint64_t(now.tv_nsec) / 1000;
  int ms = until <= nowUsec ? 0 : static_cast<int>(std::min<uint64_t>((until - nowUsec + 999) / 1000, 60'000));
  if (*timeoutMs < 0 || ms < *timeoutMs) *timeoutMs = ms;
}

}  // namespace a11y
