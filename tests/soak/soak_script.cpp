// soak_script SEED COUNT [--dumps]: writes a random tavrinel-headless script of at
// least COUNT lines (see script_gen.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/soak/script_gen.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--dumps") != 0)) {
    std::fputs("usage: soak_script SEED COUNT [--dumps]\n", stderr);
    return 2;
  }
  soak::ScriptOptions options;
  options.dumps = argc == 4;
  for (const std::string& line :
       soak::GenerateScript(std::strtoull(argv[1], nullptr, 0), std::atoi(argv[2]), options))
    std::printf("%s\n", line.c_str());
  return 0;
}
