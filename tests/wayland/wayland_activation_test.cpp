// The launcher's activation token, without a compositor: taken once, and gone from
// the environment so that nothing started after us inherits it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/screen/wayland/wayland_activation.h"

namespace screen {
namespace {

TEST(WaylandActivation, TheLaunchersTokenIsTakenOutOfTheEnvironment) {
  setenv("XDG_ACTIVATION_TOKEN", "launcher-token-42", 1);
  EXPECT_EQ(TakeActivationToken(), "launcher-token-42");
  EXPECT_EQ(std::getenv("XDG_ACTIVATION_TOKEN"), nullptr);
  // None left: no token, and nothing else touched.
  setenv("TAVRINEL_KEPT", "1", 1);
  EXPECT_EQ(TakeActivationToken(), "");
  EXPECT_STREQ(std::getenv("TAVRINEL_KEPT"), "1");
}

}  // namespace
}  // namespace screen
