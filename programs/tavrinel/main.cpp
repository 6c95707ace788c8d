// tavrinel: the program in windows of its own on the desktop: on the Wayland
// compositor that $WAYLAND_DISPLAY names where it can be reached, else on the X display
// named by $DISPLAY, with one line on standard error that says why the compositor
// could not be used. TAVRINEL_BACKEND=wayland or x11 takes that one and no other.
//
// Exit status: what the program returns (0 after a normal end); 3 when there is no
// screen to open; 1 when the connection to the compositor or X server breaks.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/end_signals.h"
#include "platform/kernel/task.h"
#include "platform/screen/screen_backend.h"
#include "programs/tavrinel/module_loader.h"
#ifdef TAVRINEL_HAVE_ACCESS
#include "programs/tavrinel/access_start.h"
#endif

namespace {

struct Opened {
  std::unique_ptr<screen::ScreenBackend> backend;
  std::string display;  // where copies of the program meet
  bool wayland = false;
};

// Each screen is a module of its own, loaded only when the program goes to its kind of
// display: on X11 the program maps none of the Wayland libraries, on Wayland none of
// the X11 ones.
bool OpenScreen(const char* fileName, const char* what, Opened& out, std::string& error) {
  const ModuleDescription* module = tavrinel::LoadModule(fileName, what, error);
  if (!module) return false;
  if (!module->openScreen) {
    error = std::string("tavrinel: ") + fileName + " opens no screen";
    return false;
  }
  char display[512] = "", why[512] = "";
  out.backend.reset(module->openScreen(display, sizeof display, why, sizeof why));
  if (!out.backend) {
    error = *why ? why : std::string("tavrinel: ") + what + " did not open";
    return false;
  }
  out.display = display;
  return true;
}

bool OpenX11(Opened& out, std::string& error) { return OpenScreen("tavrinel-x11.so", "the X11 screen", out, error); }

bool OpenWayland(Opened& out, std::string& error) {
#ifdef TAVRINEL_HAVE_WAYLAND
  out.wayland = OpenScreen("tavrinel-wayland.so", "the Wayland screen", out, error);
  return out.wayland;
#else
  error = "tavrinel: this tavrinel was built without Wayland";
  return false;
#endif
}

// An error line as the reason of another line: without the program's name before it.
const char* Reason(const std::string& line) {
  const char* text = line.c_str();
  return std::strncmp(text, "tavrinel: ", 10) == 0 ? text + 10 : text;
}

}  // namespace

int main() {
  // A write to a server that has gone must fail and end us with a message of our own,
  // not kill us silently.
  std::signal(SIGPIPE, SIG_IGN);
  // SIGTERM, SIGINT and SIGHUP end the program as a close would: each screen's wait
  // watches for them.
  base::CatchEndSignals();
  Opened opened;
  std::string error;
  const char* forced = std::getenv("TAVRINEL_BACKEND");
  bool ok;
  if (forced && *forced) {
    if (std::strcmp(forced, "wayland") == 0) {
      ok = OpenWayland(opened, error);
    } else if (std::strcmp(forced, "x11") == 0) {
      ok = OpenX11(opened, error);
    } else {
      error = std::string("tavrinel: TAVRINEL_BACKEND is \"") + forced + "\"; it may be wayland or x11";
      ok = false;
    }
  } else {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string waylandError;
    ok = wayland && *wayland && OpenWayland(opened, waylandError);
    if (!ok) {
      ok = OpenX11(opened, error);
      // The desktop names a compositor, yet the windows go to X11: one line to say why.
      // (Where X11 fails too, its own line is the one that counts.)
      if (ok && !waylandError.empty())
        std::fprintf(stderr, "tavrinel: on X11 instead of Wayland: %s\n", Reason(waylandError));
    }
  }
  if (!ok) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 3;
  }
  screen::SetBackend(opened.backend.get());
#ifdef TAVRINEL_HAVE_ACCESS
  // On Wayland nothing is global: positions are given relative to their window.
  tavrinel::StartAccessAfterFirstFrame(!opened.wayland);
#endif
  kernel::TaskStart start = kernel::StartInstance(opened.display.c_str());
  int code = kernel::RunTask(start);
  kernel::EndInstance();
  screen::SetBackend(nullptr);
  opened.backend.reset();
  return code;
}
