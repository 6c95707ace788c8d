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

Result Run(const std::string& program, const std::vector<std::string>& args, const std::string& input);

// The lines of `text`.
std::vector<std::string> Lines(const std::string& text);

}  // namespace process

#endif
