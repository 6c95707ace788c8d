// Runs executables from tests: at once to their end with a script on standard input
// (Run), or as a child that the test talks to while it runs (Child).
#ifndef TAVRINEL_TESTS_PROCESS_H
#define TAVRINEL_TESTS_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace process {

// How long a wait lasts unless told otherwise.
inline constexpr int kWaitMs = 60000;

// Where one of the child's standard streams goes.
enum class Stream {
  Null,  // /dev/null
  Pipe,  // to or from the test: input through send(), output collected in out()/err()
};

struct Options {
  std::vector<std::string> env;  // changes to the test's environment: "NAME=value" sets, "NAME" unsets
  Stream input = Stream::Null;
  Stream output = Stream::Pipe;
  Stream error = Stream::Pipe;
};

// A child process. argv[0] without a slash is looked up on PATH. While the test waits
// on it in any way, whatever it writes is collected, so that it never blocks on a
// full pipe; waits take milliseconds, -1 for no bound.
// A sanitizer's report on its standard error (the sanitizer build's programs write
// one where they go wrong, then end) fails the running test once the child has ended
// or been killed, whatever the test checks of it: the test may never look at how a
// child ended, or end it itself before it would.
class Child {
 public:
  Child() = default;
  Child(const std::vector<std::string>& argv, const Options& options);
  ~Child();  // kills it if it still runs
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Writes `text` to its standard input; false when it could not all be written.
  bool send(const std::string& text, int ms = kWaitMs);
  void closeInput();  // it then reads the end of its input

  // The next line of its standard output not yet read (without the newline); false
  // when none came in time or the output has ended.
  bool readLine(std::string& line, int ms = kWaitMs);
  // Waits until its standard output holds `total` lines in all.
  bool waitForLines(size_t total, int ms = kWaitMs);
  // Takes in what it has written so far, without waiting.
  void collect();

  // Waits for it to end and reads the rest of its output; true when it has ended.
  bool wait(int ms = kWaitMs);
  void kill();  // SIGKILL, and reaped

  bool ended() const { return ended_; }
  int status() const { return status_; }  // its exit code; -1 while it runs, or when killed or not started
  long maxRssKb() const { return maxRssKb_; }  // its peak resident size, once ended
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  // Waits up to `ms` for output, or with `writing` for room in the input pipe, and
  // reads what came; false when nothing came in time.
  bool pump(int ms, bool writing);
  bool reap(bool block);
  void release();
  void failOnSanitizerReport();  // once it has ended and its output is read

  std::string program_;
  pid_t pid_ = -1;
  int in_ = -1, outFd_ = -1, errFd_ = -1;
  bool ended_ = false;
  int status_ = -1;
  long maxRssKb_ = 0;
  std::string out_, err_;
  size_t readTo_ = 0;  // how much of out_ readLine has given
  bool reportChecked_ = false;
};

struct Result {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs `program` with `args` and `input` on its standard input to its end. It runs in a
// private runtime directory of its own (XDG_RUNTIME_DIR), so that copies run by other
// tests at the same time never meet it as a previous instance; `runtimeDir` names one
// to share between copies instead.
Result Run(const std::string& program, const std::vector<std::string>& args, const std::string& input,
           const std::string& runtimeDir = "");

// The lines of `text`.
std::vector<std::string> Lines(const std::string& text);

}  // namespace process

#endif
