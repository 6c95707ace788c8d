#include "platform/screen/dpi_setting.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  // Rounded half up, and compared before it is rounded: the value rounds to less than
  // the least density where it is below it, to more than the most from one above it.
  // Truncation then rounds down as floor does (the value is positive), without libm,
  // which the screen modules do not load.
  const double halfUp = value + 0.5;
  if (!(halfUp >= gdi::kMinDpi && halfUp < gdi::kMaxDpi + 1)) return false;
  dpi = static_cast<int>(halfUp);
  return true;
}

namespace {

// Says once for each setting, text and density used that the setting was passed over
// (the program reads the setting more than once; the last few lines said are kept).
void TellUnread(const char* setting, const char* text, int used) {
  static char told[8][128];
  static unsigned next = 0;
  char line[128];
  std::snprintf(line, sizeof line, "tavrinel: %s is \"%.40s\", not a density of %d to %d dots per inch: using %d\n",
                setting, text, gdi::kMinDpi, gdi::kMaxDpi, used);
  for (const char* said : told)
    if (std::strcmp(said, line) == 0) return;
  std::memcpy(told[next++ % 8], line, sizeof line);
  std::fputs(line, stderr);
}

}  // namespace

std::optional<int> ChosenDpi(const char* desktop, const char* setting) {
  const char* environment = std::getenv("TAVRINEL_DPI");
  int dpi = gdi::kBaseDpi;
  std::optional<int> chosen;
  const bool fromEnvironment = ParseDpi(environment, dpi);
  if (fromEnvironment) chosen = dpi;
  else if (ParseDpi(desktop, dpi)) chosen = dpi;
  const int used = chosen.value_or(gdi::kBaseDpi);
  if (environment && *environment && !fromEnvironment) TellUnread("TAVRINEL_DPI", environment, used);
  // Under a TAVRINEL_DPI that holds a density the desktop's setting is not read at all.
  if (!fromEnvironment && desktop && !chosen) TellUnread(setting ? setting : "the desktop's density", desktop, used);
  return chosen;
}

int DpiSetting(const char* desktop, const char* setting) {
  return ChosenDpi(desktop, setting).value_or(gdi::kBaseDpi);
}

}  // namespace screen
