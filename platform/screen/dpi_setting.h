// The desktop's density setting, as the backends read it: a number of dots per inch,
// which the user may override with the environment variable TAVRINEL_DPI.
#ifndef TAVRINEL_SCREEN_DPI_SETTING_H
#define TAVRINEL_SCREEN_DPI_SETTING_H

#include <optional>

namespace screen {

// A density written as a number ("96", "144.5"), rounded to whole dots per inch. False
// for anything else, and for values the window system cannot run at (gdi/scale.h).
bool ParseDpi(const char* text, int& dpi);

// TAVRINEL_DPI where it holds a density, else the desktop's own setting (`desktop`,
// null where it has none, read from the setting called `setting`, e.g. "Xft.dpi");
// none where neither says. A setting that is there but holds no density is passed
// over with one line on standard error, naming it and the density used instead (once
// for each setting and text).
std::optional<int> ChosenDpi(const char* desktop, const char* setting);

// The density chosen, else 96.
int DpiSetting(const char* desktop, const char* setting);

}  // namespace screen

#endif
