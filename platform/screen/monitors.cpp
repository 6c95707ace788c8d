/*
 * Measures the overlap of each monitor with the given rectangle and keeps the largest.
 */
#include "platform/screen/monitors.h"

namespace screen {

const Monitor* MonitorUnder(const std::vector<Monitor>& monitors, const gdi::Rect& where) {
  const Monitor* chosen = nullptr;
  long long most = 0;
  for (const Monitor& m : monitors) {
    gdi::Rect common = m.rect.intersect(where);
    long long area = common.empty() ? 0 : static_cast<long long>(common.width()) * common.height();
    // Strictly greater, so a tie keeps the earlier monitor and a zero area never wins.
    if (area > most) {
      most = area;
      chosen = &m;
    }
  }
  return chosen;
}

}  // namespace screen
