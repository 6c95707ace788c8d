// The name under which copies of the program meet, without a compositor: one for
// each compositor's socket, however it is named.
#include <gtest/gtest.h>


#include <cstdlib>
#include <fstream>

#include "platform/screen/wayland/wayland_screen.h"
#include "tests/support/private_dir.h"

namespace screen {
namespace {

TEST(WaylandMeeting, OneNameForEachCompositorsSocket) {
  support::PrivateDir dir("meeting");
  ASSERT_FALSE(dir.path().empty());
  std::ofstream(dir / "wayland-1") << "";  // a socket stands there
  setenv("XDG_RUNTIME_DIR", (dir.path() + "/").c_str(), 1);
  setenv("WAYLAND_DISPLAY", "wayland-1", 1);
  std::string meeting = WaylandScreen::MeetingName(nullptr);
  EXPECT_EQ(meeting, "wayland:" + (dir / "wayland-1"));
  // The same socket by its name, by its path, and through a doubled slash.
  EXPECT_EQ(WaylandScreen::MeetingName("wayland-1"), meeting);
  EXPECT_EQ(WaylandScreen::MeetingName((dir / "wayland-1").c_str()), meeting);
  EXPECT_EQ(WaylandScreen::MeetingName((dir.path() + "//wayland-1").c_str()), meeting);
  // Another compositor's socket, or another user's runtime directory: another place.
  EXPECT_NE(WaylandScreen::MeetingName("wayland-2"), meeting);
  setenv("XDG_RUNTIME_DIR", "/run/user/elsewhere", 1);
  EXPECT_NE(WaylandScreen::MeetingName("wayland-1"), meeting);
  // Never an X display's name.
  EXPECT_NE(WaylandScreen::MeetingName(":0"), ":0");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace screen
