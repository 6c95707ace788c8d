// A test on an Xvfb server of its own, with a connection to it, skipped where the
// server or one of the X clients the test drives it with is missing.
#ifndef TAVRINEL_TESTS_X11_XVFB_TEST_H
#define TAVRINEL_TESTS_X11_XVFB_TEST_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/x11/x11_support.h"

namespace x11test {

class XvfbTest : public ::testing::Test {
 protected:
  explicit XvfbTest(std::vector<std::string> tools = {"xdotool"}) : tools_(std::move(tools)) {}

  void SetUp() override {
    for (const std::string& tool : tools_)
      if (!HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
    std::string why;
    if (!xvfb_.start(why)) GTEST_SKIP() << why;
    dpy_ = xvfb_.connection();
  }

  Xvfb xvfb_;
  Display* dpy_ = nullptr;

 private:
  std::vector<std::string> tools_;
};

}  // namespace x11test

#endif
