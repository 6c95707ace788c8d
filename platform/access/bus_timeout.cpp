/*
 * Turns sd-bus's absolute monotonic deadline into a relative poll timeout before the wait, and
 * tests that deadline again after it.
 */
#include "platform/access/bus_timeout.h"

#include <time.h>

#include <algorithm>
#include <cstdint>

namespace a11y {

namespace {

uint64_t NowUsec() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1'000'000 + uint64_t(now.tv_nsec) / 1000;
}

}  // namespace

void LowerTimeout(sd_bus* bus, int* timeoutMs) {
  uint64_t until = 0;
  if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX) return;
  uint64_t nowUsec = NowUsec();
  // Rounding up keeps poll from waking just before the deadline: 1200 µs left gives 2 ms, not 1.
  // The cap keeps the cast within int.
  int ms = until <= nowUsec ? 0 : static_cast<int>(std::min<uint64_t>((until - nowUsec + 999) / 1000, 60'000));
  if (*timeoutMs < 0 || ms < *timeoutMs) *timeoutMs = ms;
}

bool Due(sd_bus* bus, const pollfd* polled) {
  if (!polled || polled->revents) return true;
  uint64_t until = 0;
  // sd-bus's timeouts are on CLOCK_MONOTONIC; 0 is "at once".
  return sd_bus_get_timeout(bus, &until) < 0 || (until != UINT64_MAX && until <= NowUsec());
}

}  // namespace a11y
