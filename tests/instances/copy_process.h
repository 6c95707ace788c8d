// A running copy of tavrinel-headless, as its own process, fed its script through a
// pipe so that the test decides when each command runs: it writes a command, and
// reads what `print` or `dump` wrote to know that everything before it has run.
#ifndef TAVRINEL_TESTS_INSTANCES_COPY_PROCESS_H
#define TAVRINEL_TESTS_INSTANCES_COPY_PROCESS_H

#include <string>
#include <vector>

#include "tests/support/private_dir.h"
#include "tests/support/process.h"

namespace instances {

// A scratch directory for one test, holding the copies' runtime directory ("runtime",
// mode 0700, given to them as XDG_RUNTIME_DIR).
class Scratch {
 public:
  Scratch();
  const std::string& path() const { return dir_.path(); }
  std::string runtime() const { return dir_ / "runtime"; }
  // The place of tavrinel-headless's instances in a runtime directory.
  static std::string Place(const std::string& runtime) { return runtime + "/TAVRINEL@headless"; }

 private:
  support::PrivateDir dir_{"copies"};
};

class Copy {
 public:
  // Starts `program` (after the words of `prefix`, e.g. to run it as another user)
  // with XDG_RUNTIME_DIR set to `runtime`.
  Copy(const std::string& runtime, const std::string& program, const std::vector<std::string>& prefix = {});
  // Killed, if it still runs, when the Copy goes.

  void send(const std::string& line);
  // The line `print` writes: the text of the last paint. Empty on a timeout.
  std::string print();
  // The lines `dump` writes.
  std::vector<std::string> dump();
  // The id of the checked colour item in the dump ("108", "109"), or "".
  std::string checkedColor();
  // The class of the main window in the dump, or "".
  std::string windowClass();

  // Closes the main window, ends the script and waits: the exit status, -1 when it
  // did not exit normally in time.
  int end();
  // Kills it (SIGKILL) and reaps it.
  void kill() { child_.kill(); }
  std::string errors();  // what it wrote to its error output

 private:
  process::Child child_;
};

// The unit that a print line names ("inches").
std::string UnitsOf(const std::string& printed);

}  // namespace instances

#endif
