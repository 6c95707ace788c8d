/*
 * Parses density text and takes the first usable source, the environment before the desktop, with
 * the base density as the last resort.
 */
#include "platform/screen/dpi_setting.h"

#include <cmath>
#include <cstdlib>

#include "platform/gdi/scale.h"

namespace screen {

bool ParseDpi(const char* text, int& dpi) {
  if (!text) return false;
  while (*text == ' ' || *text == '\t') ++text;
  if (!*text) return false;
  char* end = nullptr;
  double value = std::strtod(text, &end);
  while (*end == ' ' || *end == '\t') ++end;
  if (*end || !std::isfinite(value)) return false;
  // Halves round up: "144.5" gives 145.
  double rounded = std::floor(value + 0.5);
  // Checked before the cast, which is undefined for a double outside int's range.
  if (rounded < gdi::kMinDpi || rounded > gdi::kMaxDpi) return false;
  dpi = static_cast<int>(rounded);
  return true;
}

std::optional<int> ChosenDpi(const char* desktop) {
  int dpi = gdi::kBaseDpi;
  if (ParseDpi(std::getenv("TAVRINEL_DPI"), dpi) || ParseDpi(desktop, dpi)) return dpi;
  return std::nullopt;
}

int DpiSetting(const char* desktop) { return ChosenDpi(desktop).value_or(gdi::kBaseDpi); }

}  // namespace screen
