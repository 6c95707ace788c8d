// A running copy of tavrinel-headless, as its own process, fed its script through a
// pipe so that the test decides when each command runs: it writes a command, and
// reads what `print` or `dump` wrote to know that everything before it has run.
#ifndef TAVRINEL_TESTS_INSTANCES_COPY_PROCESS_H
#define TAVRINEL_TESTS_INSTANCES_COPY_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace instances {

// A scratch directory for one test: the copies' runtime directory ("runtime", mode
// 0700, given to them as XDG_RUNTIME_DIR) and their error output.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  const std::string& path() const { return path_; }
  std::string runtime() const { return path_ + "/runtime"; }
  // The place of tavrinel-headless's instances in a runtime directory.
  static std::string Place(const std::string& runtime) { return runtime + "/TAVRINEL@headless"; }

 private:
  std::string path_;
};

class Copy {
 public:
  // Starts `program` (after the words of `prefix`, e.g. to run it as another user)
  // with XDG_RUNTIME_DIR set to `runtime`.
  Copy(const Scratch& scratch, const std::string& runtime, const std::string& program,
       const std::vector<std::string>& prefix = {});
  ~Copy();  // kills it if it still runs
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;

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
  void kill();
  std::string errors() const;  // what it wrote to its error output

 private:
  bool readLine(std::string& line);
  int wait();

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::string errPath_;
};

// The unit that a print line names ("inches").
std::string UnitsOf(const std::string& printed);

}  // namespace instances

#endif
