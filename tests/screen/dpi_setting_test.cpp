// The desktop's density setting as the backends read it, and TAVRINEL_DPI over it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/screen/dpi_setting.h"

namespace {

TEST(DpiSetting, NumbersOfDotsPerInch) {
  struct Case {
    const char* text;
    int dpi;  // 0: refused
  } cases[] = {
      {"96", 96},     {"192", 192}, {" 144 ", 144}, {"120.4", 120}, {"144.5", 145}, {"24", 24}, {"960", 960},
      {"23", 0},      {"961", 0},   {"0", 0},       {"-96", 0},     {"", 0},        {" ", 0},  {"96dpi", 0},
      {"ninety", 0},  {"nan", 0},   {"inf", 0},     {"1e400", 0},
      // At the ends: what rounds into the range is in it.
      {"23.5", 24},   {"23.49", 0}, {"960.49", 960}, {"960.5", 0},
  };
  for (const Case& c : cases) {
    int dpi = -1;
    EXPECT_EQ(screen::ParseDpi(c.text, dpi), c.dpi != 0) << '"' << c.text << '"';
    if (c.dpi) {
      EXPECT_EQ(dpi, c.dpi) << '"' << c.text << '"';
    }
  }
  int dpi = -1;
  EXPECT_FALSE(screen::ParseDpi(nullptr, dpi));
}

// What is used, and the one line for each setting that holds no density.
TEST(DpiSetting, TheEnvironmentOverridesTheDesktop) {
  struct Case {
    const char* environment;  // null: unset
    const char* desktop;
    int dpi;
    const char* told;
  } cases[] = {
      {nullptr, nullptr, 96, ""},
      {nullptr, "192", 192, ""},
      {nullptr, "huge", 96, "tavrinel: Xft.dpi is \"huge\", not a density of 24 to 960 dots per inch: using 96\n"},
      {"144", "192", 144, ""},
      {"144", "huge", 144, ""},
      {"144", nullptr, 144, ""},
      {"", "192", 192, ""},
      {"big", "192", 192, "tavrinel: TAVRINEL_DPI is \"big\", not a density of 24 to 960 dots per inch: using 192\n"},
      {"big", nullptr, 96, "tavrinel: TAVRINEL_DPI is \"big\", not a density of 24 to 960 dots per inch: using 96\n"},
      {"2000", nullptr, 96, "tavrinel: TAVRINEL_DPI is \"2000\", not a density of 24 to 960 dots per inch: using 96\n"},
  };
  for (const Case& c : cases) {
    if (c.environment) setenv("TAVRINEL_DPI", c.environment, 1);
    else unsetenv("TAVRINEL_DPI");
    const std::string what = std::string(c.environment ? c.environment : "(unset)") + " over " +
                             (c.desktop ? c.desktop : "(none)");
    testing::internal::CaptureStderr();
    EXPECT_EQ(screen::DpiSetting(c.desktop, "Xft.dpi"), c.dpi) << what;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.told) << what;
  }
  // Said once, however often the setting is read.
  setenv("TAVRINEL_DPI", "big", 1);
  testing::internal::CaptureStderr();
  screen::DpiSetting(nullptr, "Xft.dpi");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  unsetenv("TAVRINEL_DPI");
}

}  // namespace
