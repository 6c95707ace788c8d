/*
 * Keeps one process-wide density, which SetDpi replaces and both size calculations read.
 */
#include "platform/gdi/scale.h"

namespace gdi {

namespace {
int dpi = kBaseDpi;
}

void SetDpi(int value) { dpi = value >= kMinDpi && value <= kMaxDpi ? value : kBaseDpi; }

int Dpi() { return dpi; }

int Scaled(int at96) {
  long p = static_cast<long>(at96) * dpi;
  // Halves round away from zero: at 144, 3 gives 5 and -3 gives -5.
  return static_cast<int>(p >= 0 ? (2 * p + kBaseDpi) / (2 * kBaseDpi) : -((-2 * p + kBaseDpi) / (2 * kBaseDpi)));
}

int LineWidth() { return dpi / kBaseDpi > 1 ? dpi / kBaseDpi : 1; }

}  // namespace gdi
