// The per-user place: which directories pass, and the names made from a display.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/instances/forked_peer.h"
#include "platform/kernel/rendezvous.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(PrivateDirectory, OnlyOwnModeSevenHundredAndNoLink) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path, const std::string& other)> make;
    bool create;
    mode_t umaskDuring;
    bool accepted;
  };
  auto nothing = [](const std::string&, const std::string&) {};
  auto dir = [](mode_t mode) {
    return [mode](const std::string& p, const std::string&) {
      ASSERT_EQ(mkdir(p.c_str(), 0700), 0);
      ASSERT_EQ(chmod(p.c_str(), mode), 0);
    };
  };
  auto link = [](const std::string& p, const std::string& other) { ASSERT_EQ(symlink(other.c_str(), p.c_str()), 0); };
  const Case cases[] = {
      {"missing, made by the call", nothing, true, 022, true},
      {"missing, made under a umask that takes every bit", nothing, true, 0777, true},
      {"missing and not to be made", nothing, false, 022, false},
      {"mode 0700", dir(0700), false, 022, true},
      {"mode 0700, already there when asked to make it", dir(0700), true, 022, true},
      {"mode 0755", dir(0755), true, 022, false},
      {"mode 0711", dir(0711), false, 022, false},
      {"mode 0770", dir(0770), true, 022, false},
      {"a link to a directory that passes", link, false, 022, false},
      {"a link to a directory that passes, asked to make it", link, true, 022, false},
      {"a file", [](const std::string& p, const std::string&) { close(open(p.c_str(), O_CREAT | O_WRONLY, 0700)); },
       true, 022, false},
  };
  instances::RuntimeDirectory base;
  std::string other = base.path() + "/good";
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = base.path() + "/case" + std::to_string(n++);
    c.make(path, other);
    mode_t old = umask(c.umaskDuring);
    int fd = kernel::OpenPrivateDirectory(AT_FDCWD, path.c_str(), c.create);
    umask(old);
    EXPECT_EQ(fd >= 0, c.accepted);
    if (fd >= 0) {
      EXPECT_EQ(ModeOf(path), 0700u);
      close(fd);
    }
  }
  if (geteuid() == 0) {
    // Another user's directory, with the right mode.
    std::string theirs = base.path() + "/theirs";
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_LT(kernel::OpenPrivateDirectory(AT_FDCWD, theirs.c_str(), true), 0);
  }
}

TEST(RuntimeDirectory, TheUsersOwnWhenItPassesElseOneUnderTmp) {
  instances::RuntimeDirectory base;
  const std::string fallback = "/tmp/tavrinel-" + std::to_string(geteuid());
  std::string good = base.path() + "/good", open = base.path() + "/open", link = base.path() + "/link";
  ASSERT_EQ(mkdir(good.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
  struct Case {
    bool set;
    std::string value;
    std::string expected;
  };
  const Case cases[] = {
      {true, good, good},           {true, good + "/", good},         {true, open, fallback},
      {true, link, fallback},       {true, "relative/dir", fallback}, {true, "", fallback},
      {false, "", fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set ? c.value : "(unset)");
    if (c.set) setenv("XDG_RUNTIME_DIR", c.value.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    std::string path;
    int fd = kernel::OpenRuntimeDirectory(path);
    // The fallback may be refused too (when someone else holds its name); it is
    // never a directory that failed.
    if (c.expected == fallback && fd < 0) continue;
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(path, c.expected);
  }
}

TEST(PlaceNames, DisplayNamesBecomeDistinctFileNames) {
  struct Case {
    const char* text;
    const char* name;
  } cases[] = {
      {"headless", "headless"}, {":0", "_3A0"},   {"_3A0", "_5F3A0"}, {"localhost:10.0", "localhost_3A10.0"},
      {"../x", ".._2Fx"},       {"..", "_2E."},   {".", "_2E"},       {"a b\xff", "a_20b_FF"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kernel::SanitizedName(c.text), c.name) << c.text;
}

}  // namespace
