// The desktop's density: the Xft.dpi resource that desktops (GNOME, KDE, Xfce) set on
// the screen for scaling, as the resource database held it when we connected.
#include <memory>
#include <string>
#include <type_traits>

#include "platform/screen/dpi_setting.h"
#include "platform/screen/x11/x11_screen_state.h"

#include <X11/Xresource.h>

namespace screen {

namespace {

struct DatabaseFree {
  void operator()(XrmDatabase db) const { XrmDestroyDatabase(db); }
};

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

}  // namespace

int X11Screen::dpi() {
  std::string setting = XftDpi(s_->dpy);
  return DpiSetting(setting.empty() ? nullptr : setting.c_str());
}

}  // namespace screen
