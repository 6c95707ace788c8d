/*
 * Starts child processes with their standard streams on pipes or /dev/null, exchanges text with
 * them and collects how they ended. The sending, reading and waiting calls go through one poll
 * step, which moves whatever output has arrived into memory, so a child does not stall on a full
 * pipe while the test waits for something else. Reaping happens once per child, and its error
 * output is searched for sanitizer reports only after the last of it has been read. Run strings
 * these steps together for a program that needs no dialogue.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

#include "tests/support/private_dir.h"

extern char** environ;

namespace process {

namespace {

using Clock = std::chrono::steady_clock;

// The time left until `deadline` in milliseconds for poll: -1 without a deadline.
int Left(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  // Clamped at 0, because a negative timeout would make poll wait without end once the deadline
  // has passed.
  return static_cast<int>(std::max<long long>(ms, 0));
}

std::optional<Clock::time_point> Deadline(int ms) {
  if (ms < 0) return std::nullopt;
  return Clock::now() + std::chrono::milliseconds(ms);
}

std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  for (const std::string& change : changes) {
    std::string name = change.substr(0, change.find('='));
    // Comparing with the "=" included keeps a change to HOME from removing HOMEDIR. A change
    // without "=" only removes; one with it is then appended, so the last change to a name wins.
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  // Marks the descriptor as gone, so a second call does not close a number that has since been
  // reused.
  fd = -1;
}

// The first line of each kind of report of AddressSanitizer, LeakSanitizer and
// UndefinedBehaviorSanitizer (whose reports end with this summary line).
constexpr const char* kSanitizerReports[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                             "SUMMARY: UndefinedBehaviorSanitizer"};

}  // namespace

Child::Child(const std::vector<std::string>& argv, const Options& options) {
  // This holds for the whole test process, and since ignored signals stay ignored across exec, for
  // the child too.
  std::signal(SIGPIPE, SIG_IGN);  // a child that has ended makes send() fail instead
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  // Close-on-exec, so that no other child holds this one's pipes open.
  auto makePipe = [](Stream s, int (&fds)[2]) { return s != Stream::Pipe || pipe2(fds, O_CLOEXEC) == 0; };
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  bool ok = !argv.empty() && null >= 0 && makePipe(options.input, in) && makePipe(options.output, out) &&
            makePipe(options.error, err);
  // Everything the child needs is made before the fork.
  std::vector<std::string> env = ChangedEnvironment(options.env);
  // These arrays point into argv and env, so both must stay unchanged until the child has called
  // exec.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (!argv.empty()) program_ = argv[0];
  // When a pipe or /dev/null could not be opened, pid_ stays -1 and neither process branch below
  // runs.
  if (ok) pid_ = fork();
  if (pid_ == 0) {
    // The copies made by dup2 lose close-on-exec, so 0, 1 and 2 survive exec while the original
    // descriptors close.
    dup2(in[0] >= 0 ? in[0] : null, 0);
    dup2(out[1] >= 0 ? out[1] : null, 1);
    dup2(err[1] >= 0 ? err[1] : null, 2);
    execvpe(args[0], args.data(), envp.data());
    // Reached only when exec fails; the test sees exit code 127 although started() is true. _exit
    // skips the exit handlers and stdio buffers copied from the test.
    _exit(127);
  }
  // The test must drop the child's ends: while it held a write end itself, reading the output
  // would never reach its end.
  for (int fd : {null, in[0], out[1], err[1]})
    if (fd >= 0) close(fd);
  in_ = in[1];
  outFd_ = out[0];
  errFd_ = err[0];
  if (pid_ < 0) release();
  if (in_ >= 0) fcntl(in_, F_SETFL, O_NONBLOCK);  // send() writes what the pipe takes, reading meanwhile
}

Child::~Child() { release(); }

Child::Child(Child&& other) noexcept { *this = std::move(other); }

Child& Child::operator=(Child&& other) noexcept {
  if (this == &other) return *this;
  // A child this object already owns is killed before the other one is taken over. The source is
  // left with -1 everywhere, so its destructor has nothing to kill or close.
  release();
  pid_ = std::exchange(other.pid_, -1);
  in_ = std::exchange(other.in_, -1);
  outFd_ = std::exchange(other.outFd_, -1);
  errFd_ = std::exchange(other.errFd_, -1);
  ended_ = std::exchange(other.ended_, false);
  status_ = std::exchange(other.status_, -1);
  maxRssKb_ = std::exchange(other.maxRssKb_, 0);
  out_ = std::move(other.out_);
  err_ = std::move(other.err_);
  readTo_ = std::exchange(other.readTo_, 0);
  program_ = std::move(other.program_);
  reportChecked_ = std::exchange(other.reportChecked_, false);
  return *this;
}

void Child::release() {
  // Comes before the closing, because kill() still reads the last output from the pipes.
  kill();
  CloseFd(in_);
  CloseFd(outFd_);
  CloseFd(errFd_);
}

bool Child::pump(int ms, bool writing) {
  pollfd fds[3];
  nfds_t n = 0;
  if (outFd_ >= 0) fds[n++] = {outFd_, POLLIN, 0};
  if (errFd_ >= 0) fds[n++] = {errFd_, POLLIN, 0};
  if (writing && in_ >= 0) fds[n++] = {in_, POLLOUT, 0};
  int ready = poll(fds, n, ms);
  // An interrupted poll counts as progress, so callers check their deadline and try again.
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return false;
  for (nfds_t i = 0; i < n; ++i) {
    // Room in the input pipe is only reported through the return value; send() does the writing.
    if (!fds[i].revents || fds[i].fd == in_) continue;
    char buf[4096];
    ssize_t k = read(fds[i].fd, buf, sizeof buf);
    bool isOut = fds[i].fd == outFd_;
    if (k > 0) (isOut ? out_ : err_).append(buf, static_cast<size_t>(k));
    else if (k == 0 || errno != EINTR) CloseFd(isOut ? outFd_ : errFd_);
  }
  return true;
}

void Child::collect() {
  while ((outFd_ >= 0 || errFd_ >= 0) && pump(0, false)) {
  }
}

bool Child::send(const std::string& text, int ms) {
  auto deadline = Deadline(ms);
  size_t done = 0;
  while (done < text.size()) {
    if (in_ < 0) return false;
    ssize_t k = write(in_, text.data() + done, text.size() - done);
    if (k > 0) {
      done += static_cast<size_t>(k);
      continue;
    }
    // EAGAIN means the pipe is full, which is worth waiting for.
    if (k < 0 && errno != EAGAIN && errno != EINTR) return false;  // it has closed its input
    // pump() returning false is not enough to give up: the time must be used up too. Without a
    // deadline Left() is -1, so this never ends the loop.
    if (!pump(Left(deadline), true) && Left(deadline) == 0) return false;
  }
  return true;
}

void Child::closeInput() { CloseFd(in_); }

bool Child::readLine(std::string& line, int ms) {
  auto deadline = Deadline(ms);
  for (;;) {
    // Text stays in out_ and only readTo_ moves: with "ab\ncd\n" the first call gives "ab" and
    // sets readTo_ to 3. A last line without a newline is not returned.
    size_t end = out_.find('\n', readTo_);
    if (end != std::string::npos) {
      line = out_.substr(readTo_, end - readTo_);
      readTo_ = end + 1;
      return true;
    }
    if (outFd_ < 0) return false;
    if (!pump(Left(deadline), false) && Left(deadline) == 0) return false;
  }
}

bool Child::waitForLines(size_t total, int ms) {
  auto deadline = Deadline(ms);
  while (static_cast<size_t>(std::count(out_.begin(), out_.end(), '\n')) < total) {
    if (outFd_ < 0) return false;
    if (!pump(Left(deadline), false) && Left(deadline) == 0) return false;
  }
  return true;
}

bool Child::reap(bool block) {
  // Once reaped, the process number may belong to another process, so it is not waited for again.
  if (ended_) return true;
  if (pid_ <= 0) return false;
  int status = 0;
  rusage usage{};
  pid_t r = wait4(pid_, &status, block ? 0 : WNOHANG, &usage);
  if (r != pid_) return false;
  ended_ = true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  maxRssKb_ = usage.ru_maxrss;
  return true;
}

bool Child::wait(int ms) {
  if (pid_ <= 0) return false;
  auto deadline = Deadline(ms);
  // Reading its output until it closes lets it write all it wants before it ends.
  while (outFd_ >= 0 || errFd_ >= 0) {
    // Checked on each turn, since a process started by the child can keep the pipes open after the
    // child has ended. The 10 ms slices below bound the delay in noticing.
    if (reap(false)) break;
    if (!pump(deadline ? std::min(Left(deadline), 10) : 10, false) && Left(deadline) == 0) return false;
  }
  while (!reap(false)) {
    if (Left(deadline) == 0) return false;
    usleep(2000);
  }
  // What it wrote just before it ended; a process it left behind may hold the pipes.
  while ((outFd_ >= 0 || errFd_ >= 0) && pump(100, false)) {
  }
  failOnSanitizerReport();
  return true;
}

void Child::kill() {
  // Besides skipping finished children this guards the call below, where a pid of -1 would signal
  // every process the test may signal.
  if (pid_ <= 0 || ended_) return;
  ::kill(pid_, SIGKILL);
  reap(true);
  // Overrides what reap() stored, even if the child exited by itself just before the signal.
  status_ = -1;
  collect();
  failOnSanitizerReport();
}

void Child::failOnSanitizerReport() {
  if (reportChecked_) return;
  reportChecked_ = true;
  for (const char* report : kSanitizerReports) {
    if (err_.find(report) != std::string::npos) {
      ADD_FAILURE() << program_ << " (process " << pid_ << ") reported a fault:\n" << err_;
      return;
    }
  }
}

Result Run(const std::string& program, const std::vector<std::string>& args, const std::string& input,
           const std::string& runtimeDir) {
  // Declared before the child, so the directory is removed only after the child is gone.
  std::optional<support::PrivateDir> own;
  if (runtimeDir.empty()) own.emplace("run");
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  Child child(argv, {.env = {"XDG_RUNTIME_DIR=" + (own ? own->path() : runtimeDir)}, .input = Stream::Pipe});
  Result r;
  // The result is ignored, as a program may end without reading all its input.
  child.send(input, -1);
  child.closeInput();
  child.wait(-1);
  r.exitCode = child.status();
  r.out = child.out();
  r.err = child.err();
  return r;
}

// A final newline adds no empty line, but empty lines between others are kept: "a\n\nb" gives
// three.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace process
