// Runs an executable of ours with a script on standard input and collects what it
// writes and how it ends.
#ifndef TAVRINEL_TESTS_PROCESS_H
#define TAVRINEL_TESTS_PROCESS_H

#include <string>
#include <vector>

namespace process {

struct Result {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// The program runs in a private runtime directory of its own (XDG_RUNTIME_DIR), so
// that copies run by other tests at the same time never meet it as a previous
// instance; `runtimeDir` names one to share between copies instead.
Result Run(const std::string& program, const std::vector<std::string>& args, const std::string& input,
           const std::string& runtimeDir = "");

// A new private directory (mode 0700) under the system's temporary directory.
std::string MakePrivateDir();

// The lines of `text`.
std::vector<std::string> Lines(const std::string& text);

}  // namespace process

#endif
