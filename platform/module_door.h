// The door between the program and the modules it loads (tavrinel-wayland.so, the
// Wayland screen; tavrinel-access.so, the accessibility watch, which loads the bridge,
// tavrinel-access-bridge.so, itself through the same door): the window system's services as
// one table of calls that the program fills once and hands to every module, and what a
// module answers with.
//
// What goes through the table: every call that keeps state in the program or acts on
// the program's objects. There is one window system, the program's; a module that
// linked a second copy of such code would keep a second, silent state (a second
// descriptor for the ending signals, say), and one that called into the program by
// name would need the program to export its insides. So:
//
//   the ending signals (base/end_signals.h): the pipe the program's handler writes
//   the watch beside the screens' waits (base/wait_watch.h): the one the program's
//     screens poll
//   the accessibility door (access_door.h): the queries the bridge reads the windows
//     with, and its listener
//   bringing a part of a gdi::Surface into memory: the program's surfaces, whose solid
//     parts live in the program's vectors
//
// What a module may link in itself: pure helpers that hold nothing between calls and
// touch only what the caller hands them (gdi::Region, screen/keysym_keys,
// screen/cursor_theme, screen/pointer_shapes, screen/mapped_file, screen/monitors'
// arithmetic, screen/dpi_setting, which reads TAVRINEL_DPI, and, where the program runs
// without libstdc++, base/cxx_runtime.cpp's operator new and the containers' misuse
// reports). A module links with -z defs against its system libraries only (see
// platform/screen/wayland/wayland.cmake for the one build that cannot), so a call
// to anything else of the window system fails when the module is linked: it either
// joins the table (and the version goes up) or is linked in as a helper.
//
// Memory: nothing allocated on one side is freed on the other. A screen that a module
// opens is deleted by the program through its virtual destructor, which is the
// module's code and frees to the module's allocator; what the program hands a module
// (a window's description, a surface) the module reads or copies; what a module gives
// back as text it writes into the program's buffers. (The two sides' operator new are
// one allocator anyway: libstdc++'s, or the sanitizers', where a build keeps the
// library, and the C library's heap where base/cxx_runtime.cpp stands in for it.)
//
// Versions: kModuleDoorVersion covers this header and everything a module and the
// program hand each other through it: ScreenBackend's virtual calls and the records
// they pass (screen/screen_backend.h), and the layout of gdi::Surface, which a screen
// reads directly. Raise it whenever any of that changes. The program refuses a module
// of another version, or one that needs a longer table than it gives, with one line.
#ifndef TAVRINEL_PLATFORM_MODULE_DOOR_H
#define TAVRINEL_PLATFORM_MODULE_DOOR_H

#include <cstddef>
#include <cstdint>

namespace gdi {
struct Rect;
struct Surface;
}  // namespace gdi
namespace screen {
class ScreenBackend;
}  // namespace screen
namespace base {
struct WaitWatch;
}  // namespace base
namespace access_door {
struct AccessQueries;
}  // namespace access_door
struct pollfd;
struct AccessBridgeCalls;

inline constexpr uint32_t kModuleDoorVersion = 5;

extern "C" {

// Filled once by the program (ProgramServices) and handed to every module it loads. A
// module never keeps a table of another version or one shorter than its own.
struct ModuleServices {
  uint32_t version;  // kModuleDoorVersion, as the program was built
  uint32_t size;     // sizeof(ModuleServices), as the program was built

  // A descriptor that becomes readable when a signal asks the program to end, for a
  // screen's wait to watch beside its own (-1 when none is caught); and whether one has
  // come since the last call, which empties it.
  int (*endSignalFd)(void);
  bool (*takeEndSignal)(void);

  // Surface::materialize: brings `area` (window-relative) of a surface the program
  // handed over into memory, so that its pixels may be read there.
  void (*materializeSurface)(const gdi::Surface* surface, const gdi::Rect* area);

  // base/wait_watch.h: a screen's wait asks for the watch's descriptors and runs it
  // (prepare, run); the bridge sets its watch (set; null clears it).
  int (*prepareWaitWatch)(pollfd* fds, int max, int* timeoutMs);
  bool (*runWaitWatch)(const pollfd* fds, int count);
  void (*setWaitWatch)(const base::WaitWatch* watch);

  // What the accessibility bridge reads the windows with and sets its listener by.
  const access_door::AccessQueries* access;
};

// What a module is, as its entry point answers. `version` and `servicesSize` lie first
// in every version, so that the program can read them from any module.
struct ModuleDescription {
  uint32_t version;       // kModuleDoorVersion, as the module was built
  uint32_t servicesSize;  // sizeof(ModuleServices), as the module was built: the table it needs

  // A screen module's one call (null in other kinds of module): connects to its display
  // and opens a screen, which the caller owns and deletes; the module stays loaded as
  // long as it lives. On success `display` holds the name under which copies of the
  // program on that display meet; on failure the result is null and `error` the line
  // to show ("tavrinel: cannot reach ..."). Both end in a zero within their buffer.
  screen::ScreenBackend* (*openScreen)(char* display, size_t displaySize, char* error, size_t errorSize);

  // The accessibility bridge's one call (null in other kinds of module), made once, when
  // the first frame has been shown: watches whether an assistive technology listens and
  // publishes the windows while one does. `globalCoordinates`: positions on the screen
  // mean something to other programs (X11, not Wayland). False, and nothing kept, where
  // there is neither a session bus to watch on nor an accessibility bus named.
  bool (*startAccess)(bool globalCoordinates);

  // The accessibility bridge's own module (tavrinel-access-bridge.so), which the watch
  // above loads once an assistive technology listens: its calls (platform/access/
  // bridge_calls.h). Null in other kinds of module.
  const AccessBridgeCalls* accessBridge;
};

// The one symbol a module exports, looked up by this name. Called once, before
// anything else of the module, with the program's table; answers with the module's
// description, whatever the table's version, so that the program can name both.
#define TAVRINEL_MODULE_ENTRY "TavrinelModuleEntry"
typedef const ModuleDescription* (*ModuleEntry)(const ModuleServices* services);
__attribute__((visibility("default"))) const ModuleDescription* TavrinelModuleEntry(const ModuleServices* services);

}  // extern "C"

namespace module_door {

// The program's side: its table, filled from its own window system.
const ModuleServices& ProgramServices();

// The module's side (platform/module_imports.cpp, linked into every module): keeps the
// table for the module's calls of the window system, where it is of this version and
// long enough; false, and nothing kept, otherwise.
bool AcceptServices(const ModuleServices* services);
// The table kept (null before AcceptServices).
const ModuleServices* Services();

}  // namespace module_door

#endif
