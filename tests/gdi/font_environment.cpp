/*
 * Reads and writes files without reporting errors, and changes the environment process-wide, with
 * nothing here restoring it.
 */
#include "tests/gdi/font_environment.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fonttest {

// A file that cannot be opened gives an empty string, as an empty one does.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the semicolon, so a following Read sees the bytes.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void UseFontEnvironmentOf(const support::PrivateDir& dir) {
  setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
  unsetenv("FONTCONFIG_PATH");
  unsetenv("FONTCONFIG_SYSROOT");
  setenv("HOME", (dir / "home").c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
}

}  // namespace fonttest
