// What the font tests share: files read and written whole, and a process whose
// fontconfig, home and caches are a test's own folder, so that a case sees only the
// fonts and configuration it puts there and leaves nothing in the user's.
#ifndef TAVRINEL_TESTS_GDI_FONT_ENVIRONMENT_H
#define TAVRINEL_TESTS_GDI_FONT_ENVIRONMENT_H

#include <string>

#include "tests/support/private_dir.h"

namespace fonttest {

std::string Read(const std::string& path);
void Write(const std::string& path, const std::string& bytes);  // replaced whole

// fontconfig reads `dir`/fonts.conf (and no other configuration); the home is
// `dir`/home and the cache `dir`/cache, which the caller makes; no XDG_CONFIG_HOME or
// XDG_DATA_HOME is set.
void UseFontEnvironmentOf(const support::PrivateDir& dir);

}  // namespace fonttest

#endif
