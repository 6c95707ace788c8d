#include "tests/instances/copy_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace instances {

namespace {

constexpr int kReplyTimeoutMs = 10000;

}  // namespace

Scratch::Scratch() {
  char pattern[] = "/tmp/tavrinel-copies-XXXXXX";
  if (const char* p = mkdtemp(pattern)) path_ = p;
  std::string runtime = path_ + "/runtime";
  mkdir(runtime.c_str(), 0700);
}

Scratch::~Scratch() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

Copy::Copy(const Scratch& scratch, const std::string& runtime, const std::string& program,
           const std::vector<std::string>& prefix) {
  static int counter = 0;
  errPath_ = scratch.path() + "/copy" + std::to_string(++counter) + ".err";
  std::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  std::vector<std::string> words = prefix;
  words.push_back(program);
  words.push_back("-");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) env.push_back(*e);
  env.push_back("XDG_RUNTIME_DIR=" + runtime);
  pid_ = fork();
  if (pid_ == 0) {
    int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in[0], 0);
    dup2(out[1], 1);
    if (err >= 0) dup2(err, 2);
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
}

Copy::~Copy() {
  if (pid_ > 0) kill();
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
}

void Copy::send(const std::string& line) {
  std::string text = line + "\n";
  size_t done = 0;
  while (in_ >= 0 && done < text.size()) {
    ssize_t n = write(in_, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

bool Copy::readLine(std::string& line) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
  for (;;) {
    size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return true;
    }
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
    if (out_ < 0 || left <= 0) return false;
    pollfd p{out_, POLLIN, 0};
    int n = poll(&p, 1, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    char chunk[4096];
    ssize_t got = read(out_, chunk, sizeof chunk);
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(got));
  }
}

std::string Copy::print() {
  send("print");
  std::string line;
  return readLine(line) ? line : "";
}

std::vector<std::string> Copy::dump() {
  // The print that follows marks the end of the dump.
  send("dump");
  send("print");
  std::vector<std::string> lines;
  std::string line;
  while (readLine(line)) {
    if (line.rfind("window ", 0) != 0 && line.rfind("  ", 0) != 0) break;
    lines.push_back(line);
  }
  return lines;
}

std::string Copy::checkedColor() {
  for (const std::string& line : dump()) {
    if (line.find("\" checked") == std::string::npos) continue;
    if (line.find("item 108 ") != std::string::npos) return "108";
    if (line.find("item 109 ") != std::string::npos) return "109";
  }
  return "";
}

std::string Copy::windowClass() {
  for (const std::string& line : dump()) {
    size_t at = line.find(" class \"");
    if (line.rfind("window ", 0) == 0 && at != std::string::npos) {
      size_t from = at + 8;
      return line.substr(from, line.find('"', from) - from);
    }
  }
  return "";
}

int Copy::wait() {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (r < 0 || std::chrono::steady_clock::now() > until) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    usleep(2000);
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Copy::end() {
  if (pid_ <= 0) return -1;
  // The program has ended before its script does.
  send("post 16 0 0");
  close(in_);
  in_ = -1;
  return wait();
}

void Copy::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string Copy::errors() const {
  std::ifstream in(errPath_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string UnitsOf(const std::string& printed) {
  // "6.039 inches by 3.992 inches"
  std::istringstream in(printed);
  std::string number, unit;
  in >> number >> unit;
  return unit;
}

}  // namespace instances
