// The desktop's density: the Xft.dpi resource that desktops (GNOME, KDE, Xfce) set on
// the screen for scaling, as the resource database held it when we connected.
#include <memory>
#include <string>
#include <type_traits>

#include "platform/gdi/scale.h"
#include "platform/screen/dpi_setting.h"
#include "platform/screen/x11/x11_screen_state.h"
// After the window system's headers: it brings the X headers' macros.
#include "platform/screen/x11/x11_dpi.h"

#include <X11/Xresource.h>

namespace screen {

namespace {

struct DatabaseFree {
  void operator()(XrmDatabase db) const { XrmDestroyDatabase(db); }
};

}  // namespace

std::string XftDpi(Display* dpy) {
  const char* resources = XResourceManagerString(dpy);
  if (!resources) return "";
  XrmInitialize();
  std::unique_ptr<std::remove_pointer_t<XrmDatabase>, DatabaseFree> db{XrmGetStringDatabase(resources)};
  if (!db) return "";
  char* type = nullptr;
  XrmValue value{};
  if (!XrmGetResource(db.get(), "Xft.dpi", "Xft.Dpi", &type, &value) || !value.addr) return "";
  std::string text(value.addr, value.size);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

std::optional<int> ChosenDpi(Display* dpy) {
  std::string setting = XftDpi(dpy);
  return ChosenDpi(setting.empty() ? nullptr : setting.c_str(), "Xft.dpi");
}

int X11Screen::dpi() {
  // Asked before the first window is made, once the program has met its other copies:
  // the start's first answers are in by then, and its second round goes out.
  s_->x->advanceStart();
  return ChosenDpi(s_->dpy).value_or(gdi::kBaseDpi);
}

}  // namespace screen
