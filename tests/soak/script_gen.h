// A seeded generator of tavrinel-headless scripts: random commands of every kind the
// runner takes (sizes, menus, the two dialogs, keys, posted messages, clicks), in
// groups that leave no menu or dialog open, so that every line of the script runs.
#ifndef TAVRINEL_TESTS_SOAK_SCRIPT_GEN_H
#define TAVRINEL_TESTS_SOAK_SCRIPT_GEN_H

#include <cstdint>
#include <string>
#include <vector>

namespace soak {

struct ScriptOptions {
  bool dumps = false;  // also `dump` now and then (its output has no fixed length)
};

// At least `count` lines; the first groups go through every kind of command once,
// the largest client size among them. The same seed gives the same script.
std::vector<std::string> GenerateScript(uint64_t seed, int count, ScriptOptions options = {});

}  // namespace soak

#endif
