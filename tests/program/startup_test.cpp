// The start-up, in process on the program's own WinMain: a class that cannot be
// registered ends the program silently with 0, before any window exists; and what
// comes on the command line changes nothing.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/examine.h"
#include "platform/kernel/task.h"
#include "tests/support/scripted_screen.h"

namespace {

LONG OtherProc(HWND h, WORD m, WORD w, LONG l) { return DefWindowProc(h, m, w, l); }

TEST(Startup, FailedClassRegistrationEndsSilentlyWithZero) {
  harness::ScriptedScreen scripted("");

  // The class name is taken, so the program's RegisterClass fails.
  WNDCLASS wc{};
  wc.lpfnWndProc = OtherProc;
  wc.lpszClassName = "Tavrinel";
  ASSERT_TRUE(RegisterClass(&wc));

  kernel::TaskStart start;
  start.instance = 1;
  EXPECT_EQ(kernel::RunTask(start), 0);
  EXPECT_TRUE(examine::AllWindows().empty());
  EXPECT_EQ(scripted.out.str(), "");
  EXPECT_EQ(scripted.err.str(), "");
}

struct Seen {
  std::string text;     // the exit code, and what the script printed and dumped
  std::string picture;  // the screen's pixels
  bool operator==(const Seen&) const = default;
};

// Runs the program with this command tail, in a process of its own (the window
// system starts once a process).
Seen RunWithCommandTail(const char* commandTail) {
  int fds[2];
  if (pipe(fds) != 0) return {"no pipe", ""};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    harness::ScriptedScreen scripted("size 300 200\nprint\ndump\n");
    kernel::TaskStart start;
    start.instance = 1;
    start.commandTail = commandTail;
    int code = kernel::RunTask(start);
    std::vector<gdi::Pixel> picture = scripted.headless.picture();
    std::string all = "exit " + std::to_string(code) + "\n" + scripted.out.str() + scripted.err.str() + '\0' +
                      std::string(reinterpret_cast<const char*>(picture.data()), picture.size() * sizeof(gdi::Pixel));
    for (size_t done = 0; done < all.size();) {
      ssize_t n = write(fds[1], all.data() + done, all.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string got;
  char buf[65536];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  size_t end = got.find('\0');
  if (end == std::string::npos) return {got, ""};
  return {got.substr(0, end), got.substr(end + 1)};
}

TEST(Startup, CommandLineIsIgnored) {
  const Seen plain = RunWithCommandTail("");
  ASSERT_EQ(plain.text.rfind("exit 0\n300 pixels by 200 pixels\nwindow 1 ", 0), 0u) << plain.text;
  ASSERT_EQ(plain.picture.size(), 640u * 480u * sizeof(gdi::Pixel));
  // Words a user might try: units, colours, a size, a file, and one very long line.
  const std::string longTail(4000, 'x');
  for (const char* tail : {"inches", "/inches /white", "-m 640 480", "WhiteOnBlack", "\"C:\\tavrinel.ini\"",
                           longTail.c_str()}) {
    SCOPED_TRACE(std::string(tail).substr(0, 40));
    Seen got = RunWithCommandTail(tail);
    EXPECT_EQ(got.text, plain.text);
    EXPECT_TRUE(got.picture == plain.picture) << "the screen differs";
  }
}

}  // namespace
