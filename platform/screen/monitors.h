// Monitors as the backends report them, and which one a window lies on. Shared by the
// backends, so that every screen answers "which monitor" by the same rule.
#ifndef TAVRINEL_SCREEN_MONITORS_H
#define TAVRINEL_SCREEN_MONITORS_H

#include <vector>

#include "platform/gdi/geometry.h"
#include "platform/screen/screen_backend.h"

namespace screen {

// Where a monitor shows on the screen, in pixels, and its size in millimetres.
struct Monitor {
  gdi::Rect rect;
  int widthMm = 0, heightMm = 0;
};

// The monitor that `where` lies mostly on: the one it overlaps most, the first of
// those that tie (list the primary monitor first); null when it overlaps none.
const Monitor* MonitorUnder(const std::vector<Monitor>& monitors, const gdi::Rect& where);

inline Metrics MetricsOf(const Monitor& m) { return Metrics{m.rect.width(), m.rect.height(), m.widthMm, m.heightMm}; }

}  // namespace screen

#endif
