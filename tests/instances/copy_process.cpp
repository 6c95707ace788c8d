/*
 * Drives a child process by writing script commands to its input and picking facts out of the
 * lines it prints. A command gets no acknowledgement of its own, so the reply to a print serves
 * both as the answer and as proof that everything sent before it has run. Replies come in order
 * and must be read completely, or the next call would take an old line for its own.
 */
#include "tests/instances/copy_process.h"

#include <sys/stat.h>

#include <sstream>

namespace instances {

namespace {

// Applies to each send, each line read and the final wait separately, not to a whole dump.
constexpr int kReplyTimeoutMs = 10000;

}  // namespace

Scratch::Scratch() { mkdir(runtime().c_str(), 0700); }

Copy::Copy(const std::string& runtime, const std::string& program, const std::vector<std::string>& prefix) {
  std::vector<std::string> words = prefix;
  words.push_back(program);
  // The "-" follows the program's name, and the script then comes through the piped input.
  words.push_back("-");
  child_ = process::Child(words, {.env = {"XDG_RUNTIME_DIR=" + runtime}, .input = process::Stream::Pipe});
}

void Copy::send(const std::string& line) { child_.send(line + "\n", kReplyTimeoutMs); }

std::string Copy::print() {
  send("print");
  std::string line;
  return child_.readLine(line, kReplyTimeoutMs) ? line : "";
}

std::vector<std::string> Copy::dump() {
  // The print that follows marks the end of the dump.
  send("dump");
  send("print");
  std::vector<std::string> lines;
  std::string line;
  while (child_.readLine(line, kReplyTimeoutMs)) {
    // Dump lines begin with "window " or two spaces. The first other line is the reply to the
    // print and is dropped here, so a later print() does not receive it.
    if (line.rfind("window ", 0) != 0 && line.rfind("  ", 0) != 0) break;
    lines.push_back(line);
  }
  return lines;
}

std::string Copy::checkedColor() {
  for (const std::string& line : dump()) {
    // The quote before the word ties it to the end of a label, so a label that merely contains
    // "checked" does not count.
    if (line.find("\" checked") == std::string::npos) continue;
    // The space after the id keeps 108 from matching a longer number such as 1080.
    if (line.find("item 108 ") != std::string::npos) return "108";
    if (line.find("item 109 ") != std::string::npos) return "109";
  }
  return "";
}

std::string Copy::windowClass() {
  for (const std::string& line : dump()) {
    size_t at = line.find(" class \"");
    if (line.rfind("window ", 0) == 0 && at != std::string::npos) {
      // Skips the 8 characters of the searched text, which leaves the position at the first letter
      // of the name.
      size_t from = at + 8;
      return line.substr(from, line.find('"', from) - from);
    }
  }
  return "";
}

int Copy::end() {
  if (!child_.started() || child_.ended()) return -1;
  // The program has ended before its script does.
  send("post 16 0 0");
  child_.closeInput();
  if (child_.wait(kReplyTimeoutMs)) return child_.status();
  // A copy that hangs is killed, so it does not outlive the test.
  child_.kill();
  return -1;
}

std::string Copy::errors() {
  child_.collect();
  return child_.err();
}

std::string UnitsOf(const std::string& printed) {
  // "6.039 inches by 3.992 inches"
  std::istringstream in(printed);
  // For the line above, number takes "6.039" and unit "inches". An empty line leaves unit empty.
  std::string number, unit;
  in >> number >> unit;
  return unit;
}

}  // namespace instances
