// The program and its modules: a module made for another door than the program's is
// refused with one line that names it and both versions, and where the desktop names a
// compositor (WAYLAND_DISPLAY) but the windows go to X11, one line says why.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/module_door.h"
#include "tests/support/error_line.h"
#include "tests/support/private_dir.h"
#include "tests/x11/x11_support.h"
#include "tests/x11/xvfb_test.h"

namespace {

namespace fs = std::filesystem;

const char kTitle[] = "Tavrinel is the Window?";

// The program copied into a folder laid out as an installation, with its X11 screen and
// `module` (none: no module at all) where it looks for its Wayland screen.
class Installed {
 public:
  explicit Installed(const char* module) : dir_("installed") {
    fs::path root = fs::canonical(dir_.path());
    fs::create_directories(root / "bin");
    fs::copy_file(TAVRINEL_X11, root / "bin" / "tavrinel");
    program_ = (root / "bin" / "tavrinel").string();
    fs::path modules = (root / "bin" / TAVRINEL_MODULE_DIR_FROM_BIN).lexically_normal();
    fs::create_directories(modules);
    fs::copy_file(TAVRINEL_X11_MODULE, modules / "tavrinel-x11.so");
    modulePath_ = (modules / "tavrinel-wayland.so").string();
    if (module) fs::copy_file(module, modulePath_);
  }
  const std::string& program() const { return program_; }
  const std::string& modulePath() const { return modulePath_; }

 private:
  support::PrivateDir dir_;
  std::string program_, modulePath_;
};

const std::string kThisVersion = std::to_string(kModuleDoorVersion);

// Asked for Wayland, the program refuses the module and ends, as it does when it
// cannot load one.
TEST(ModuleDoor, AModuleForAnotherDoorIsRefusedInOneLine) {
  struct Case {
    const char* module;
    std::string says;  // after "tavrinel: refusing PATH (the Wayland screen): "
  };
  const std::vector<Case> cases = {
      {MODULE_OF_NEXT_VERSION, "it is made for version " + std::to_string(kModuleDoorVersion + 1) +
                                   " of the module door, this tavrinel has version " + kThisVersion},
      {MODULE_NEEDING_MORE, "it needs a table of services of " +
                                std::to_string(sizeof(ModuleServices) + sizeof(void*)) + " bytes, this tavrinel gives " +
                                std::to_string(sizeof(ModuleServices)) + " (both version " + kThisVersion + ")"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.module);
    Installed installed(k.module);
    process::Child c({installed.program()}, {.env = {"TAVRINEL_BACKEND=wayland", "WAYLAND_DISPLAY=wayland-0"}});
    ASSERT_TRUE(c.wait(5000));
    EXPECT_EQ(c.status(), 3);
    EXPECT_EQ(c.err(), "tavrinel: refusing " + installed.modulePath() + " (the Wayland screen): " + k.says + "\n");
  }
}

class ModuleDoorOnX11 : public x11test::XvfbTest {
 protected:
  ModuleDoorOnX11() : XvfbTest({}) {}

  // Runs `program` with this environment until its window shows on the Xvfb, then
  // ends it as the desktop would; what it wrote on standard error.
  std::string ErrorsUntilShown(const std::string& program, std::vector<std::string> env) {
    env.insert(env.end(), {"DISPLAY=" + xvfb_.display(), "XDG_RUNTIME_DIR=" + runtime_.path(), "WAYLAND_SOCKET"});
    process::Child c({program}, {.env = env, .output = process::Stream::Null});
    EXPECT_NE(x11test::WaitForWindow(dpy_, c.pid(), kTitle), 0u) << c.err();
    kill(c.pid(), SIGTERM);
    EXPECT_TRUE(c.wait(5000));
    EXPECT_EQ(c.status(), 0);
    return c.err();
  }

  support::PrivateDir runtime_{"runtime"};
};

// Each reason in its own words, and no line where nothing named a compositor or the
// user chose X11.
TEST_F(ModuleDoorOnX11, SaysInOneLineWhyItIsNotOnWayland) {
  process::Child bare({BARE_COMPOSITOR, "bare-0"}, {.env = {"XDG_RUNTIME_DIR=" + runtime_.path()}});
  std::string ready;
  ASSERT_TRUE(bare.readLine(ready, 5000) && ready == "ready") << bare.err();
  Installed withoutModule(nullptr), withOtherModule(MODULE_OF_NEXT_VERSION);

  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> env;
    std::string says;  // empty: nothing at all
  };
  const std::string onX11 = "tavrinel: on X11 instead of Wayland: ";
  const std::vector<Case> cases = {
      {"no compositor on that socket", TAVRINEL_X11, {"TAVRINEL_BACKEND", "WAYLAND_DISPLAY=tavrinel-nowhere"},
       onX11 + "cannot reach a Wayland compositor on \"tavrinel-nowhere\"\n"},
      {"a compositor without what a window needs", TAVRINEL_X11, {"TAVRINEL_BACKEND", "WAYLAND_DISPLAY=bare-0"},
       onX11 + "the Wayland compositor on \"bare-0\" offers no wl_compositor 4\n"},
      {"no module", withoutModule.program(), {"TAVRINEL_BACKEND", "WAYLAND_DISPLAY=wayland-0"},
       onX11 + "cannot load the Wayland screen: " + withoutModule.modulePath() +
           ": cannot open shared object file: No such file or directory\n"},
      {"a module of another version", withOtherModule.program(), {"TAVRINEL_BACKEND", "WAYLAND_DISPLAY=wayland-0"},
       onX11 + "refusing " + withOtherModule.modulePath() + " (the Wayland screen): it is made for version " +
           std::to_string(kModuleDoorVersion + 1) + " of the module door, this tavrinel has version " + kThisVersion +
           "\n"},
      {"no WAYLAND_DISPLAY", TAVRINEL_X11, {"TAVRINEL_BACKEND", "WAYLAND_DISPLAY"}, ""},
      {"TAVRINEL_BACKEND=x11", TAVRINEL_X11, {"TAVRINEL_BACKEND=x11", "WAYLAND_DISPLAY=tavrinel-nowhere"}, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::string err = ErrorsUntilShown(k.program, k.env);
    EXPECT_EQ(err, k.says);
    if (!k.says.empty()) {
      EXPECT_TRUE(support::IsOneErrorLine(err));
    }
  }
}

}  // namespace
