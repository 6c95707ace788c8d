// The desktop's density setting as the backends read it, and TAVRINEL_DPI over it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/screen/dpi_setting.h"

namespace {

TEST(DpiSetting, NumbersOfDotsPerInch) {
  struct Case {
    const char* text;
    // Both ends of the accepted range are in the table: 24 and 960 pass, 23 and 961 do not. Zero
    // can mark a refusal because no accepted text yields it.
    int dpi;  // 0: refused
  } cases[] = {
      {"96", 96},     {"192", 192}, {" 144 ", 144}, {"120.4", 120}, {"144.5", 145}, {"24", 24}, {"960", 960},
      {"23", 0},      {"961", 0},   {"0", 0},       {"-96", 0},     {"", 0},        {" ", 0},  {"96dpi", 0},
      {"ninety", 0},  {"nan", 0},   {"inf", 0},     {"1e400", 0},
  };
  for (const Case& c : cases) {
    // No row expects -1, so a call that returns true without storing a number fails the comparison
    // below.
    int dpi = -1;
    EXPECT_EQ(screen::ParseDpi(c.text, dpi), c.dpi != 0) << '"' << c.text << '"';
    if (c.dpi) {
      EXPECT_EQ(dpi, c.dpi) << '"' << c.text << '"';
    }
  }
  // Null stays out of the table because the loop streams the text on failure, and streaming a null
  // char pointer is undefined.
  int dpi = -1;
  EXPECT_FALSE(screen::ParseDpi(nullptr, dpi));
}

TEST(DpiSetting, TheEnvironmentOverridesTheDesktop) {
  struct Case {
    const char* environment;  // null: unset
    const char* desktop;
    int dpi;
  } cases[] = {
      {nullptr, nullptr, 96}, {nullptr, "192", 192}, {nullptr, "huge", 96},
      {"144", "192", 144},    {"144", nullptr, 144}, {"", "192", 192},     {"big", "192", 192},
  };
  // Text that does not parse counts as unset: "big" over "192" gives 192, and "huge" alone gives
  // 96.
  for (const Case& c : cases) {
    if (c.environment) setenv("TAVRINEL_DPI", c.environment, 1);
    else unsetenv("TAVRINEL_DPI");
    EXPECT_EQ(screen::DpiSetting(c.desktop), c.dpi)
        << (c.environment ? c.environment : "(unset)") << " over " << (c.desktop ? c.desktop : "(none)");
  }
  // The variable belongs to the whole process, so the last row's "big" would otherwise reach later
  // tests.
  unsetenv("TAVRINEL_DPI");
}

}  // namespace
