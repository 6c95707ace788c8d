// The per-user place: which directories pass, where the place is made, and the names
// made from a display.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/instances/forked_peer.h"
#include "platform/kernel/module.h"
#include "platform/kernel/rendezvous.h"
#include "platform/kernel/task.h"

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
    base::UniqueFd fd = kernel::OpenPrivateDirectory(AT_FDCWD, path.c_str(), c.create);
    umask(old);
    EXPECT_EQ(static_cast<bool>(fd), c.accepted);
    if (fd) {
      EXPECT_EQ(ModeOf(path), 0700u);
    }
  }
  if (geteuid() == 0) {
    // Another user's directory, with the right mode.
    std::string theirs = base.path() + "/theirs";
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(kernel::OpenPrivateDirectory(AT_FDCWD, theirs.c_str(), true));
  }
}

// Joins the place of a display of its own (the fallback under /tmp is shared with
// everything else on the machine) and leaves it; the place's directory, or "" when
// there was none.
std::string PlaceJoined(const std::string& display) {
  kernel::PeerHello self;
  kernel::JoinResult joined;
  if (!kernel::JoinPlace(kernel::kModuleRecord.name, display.c_str(), self, nullptr, {}, nullptr,
                         joined))
    return "";
  kernel::LeavePlace();
  return joined.place;
}

// Removes a place that was made in the per-user directory under /tmp.
void RemovePlace(const std::string& place) {
  unlink((place + "/lock").c_str());
  rmdir(place.c_str());
}

const std::string kFallback = "/tmp/tavrinel-" + std::to_string(geteuid());

// The fallback may be refused too, when someone else holds its name.
bool FallbackIsOurs() { return static_cast<bool>(kernel::OpenPrivateDirectory(AT_FDCWD, kFallback.c_str(), true)); }

TEST(Place, UnderTheRuntimeDirectoryWhenItWillDoElseUnderTmp) {
  instances::RuntimeDirectory base;
  std::string good = base.path() + "/good", open = base.path() + "/open", link = base.path() + "/link",
              taken = base.path() + "/taken";
  // 70 characters and more: a socket's path in the place would not fit an address.
  std::string tooLong = base.path() + "/" + std::string(80 - base.path().size(), 'x');
  for (const std::string& dir : {good, open, taken, tooLong}) ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << dir;
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
  // Where the place would be, something that is no private directory.
  const std::string display = "place-" + std::to_string(getpid());
  const std::string name = kernel::SanitizedName(kernel::kModuleRecord.name) + "@" + display;
  close(::open((taken + "/" + name).c_str(), O_CREAT | O_WRONLY, 0600));
  struct Case {
    const char* what;
    bool set;
    std::string value;
    std::string expected;
  };
  const Case cases[] = {
      {"ours, mode 0700", true, good, good},
      {"with a slash at the end", true, good + "/", good},
      {"mode 0755", true, open, kFallback},
      {"a link", true, link, kFallback},
      {"a relative path", true, "relative/dir", kFallback},
      {"empty", true, "", kFallback},
      {"unset", false, "", kFallback},
      {"so long that a socket's path would not fit", true, tooLong, kFallback},
      {"the place's name taken by a file", true, taken, kFallback},
  };
  if (!FallbackIsOurs()) GTEST_SKIP() << kFallback << " is not ours";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.set) setenv("XDG_RUNTIME_DIR", c.value.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    std::string place = PlaceJoined(display);
    EXPECT_EQ(place, c.expected + "/" + name);
    if (c.expected == kFallback) RemovePlace(place);
  }
}

TEST(Place, CopiesMeetInTheFallbackWhenTheRuntimeDirectoryWillNotDo) {
  instances::RuntimeDirectory base;
  std::string tooLong = base.path() + "/" + std::string(80 - base.path().size(), 'x');
  ASSERT_EQ(mkdir(tooLong.c_str(), 0700), 0);
  setenv("XDG_RUNTIME_DIR", tooLong.c_str(), 1);
  if (!FallbackIsOurs()) GTEST_SKIP() << kFallback << " is not ours";
  const std::string place =
      kFallback + "/" + kernel::SanitizedName(kernel::kModuleRecord.name) + "@" + instances::kUnitDisplay;
  {
    instances::ForkedPeer peer;
    ASSERT_NE(peer.handle(), 0);
    kernel::TaskStart me = kernel::StartInstance(instances::kUnitDisplay);
    EXPECT_EQ(me.previous, peer.handle());
    char socketName[16];
    std::snprintf(socketName, sizeof socketName, "/%05u.sock", static_cast<unsigned>(me.instance));
    struct stat st {};
    EXPECT_EQ(lstat((place + socketName).c_str(), &st), 0) << place;
    kernel::EndInstance();
  }
  RemovePlace(place);
}

// Runs `body` in a child process with a /tmp of its own (an empty file system in a
// mount namespace of its own, read-only if asked): its exit status; 77 when the
// system allows no such thing.
int WithPrivateTmp(bool readOnly, const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tavrinel-test", "/tmp", "tmpfs", readOnly ? MS_RDONLY : 0, "mode=1777") != 0)
      _exit(77);
    _exit(body());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Place, ReadOnlyRuntimeDirectoryFallsBackToTmp) {
  int status = WithPrivateTmp(false, [] {
    const std::string name = kernel::SanitizedName(kernel::kModuleRecord.name) + "@read-only";
    // Private directories that take no writes (read-only mounts of themselves), one
    // without the place and one where it was made before.
    for (bool placeThere : {false, true}) {
      const std::string runtime = placeThere ? "/tmp/with-place" : "/tmp/without-place";
      if (mkdir(runtime.c_str(), 0700) != 0 || (placeThere && mkdir((runtime + "/" + name).c_str(), 0700) != 0))
        return 2;
      if (mount(runtime.c_str(), runtime.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
          mount(nullptr, runtime.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return 77;
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      if (PlaceJoined("read-only") != kFallback + "/" + name) return placeThere ? 4 : 3;
    }
    return 0;
  });
  if (status == 77) GTEST_SKIP() << "no mount namespace of our own";
  EXPECT_EQ(status, 0) << "3: without the place, 4: with it";
}

TEST(Place, CopyThatCanMeetNoOtherSaysSoOnceAndRunsAlone) {
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  int status = WithPrivateTmp(true, [&] {
    close(err[0]);
    dup2(err[1], 2);
    unsetenv("XDG_RUNTIME_DIR");
    for (int i = 0; i < 2; ++i) {
      kernel::TaskStart start = kernel::StartInstance(instances::kUnitDisplay);
      if (start.instance != 1 || start.previous != 0 || kernel::InPlace()) return 1;
      kernel::EndInstance();
    }
    return 0;
  });
  close(err[1]);
  std::string said;
  char chunk[512];
  for (ssize_t n; (n = read(err[0], chunk, sizeof chunk)) > 0;) said.append(chunk, static_cast<size_t>(n));
  close(err[0]);
  if (status == 77) GTEST_SKIP() << "no mount namespace of our own";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("tavrinel: "), std::string::npos) << said;
}

// A copy whose listener thread cannot start (no room for its stack here) takes no
// place: its socket is withdrawn, so that no peer waits on a copy that never answers.
TEST(Place, ACopyWhoseListenerCannotStartLeavesNoSocket) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own mappings need the address space";
#else
  instances::RuntimeDirectory base;
  const std::string place = base.path() + "/" + kernel::SanitizedName(kernel::kModuleRecord.name) + "@no-thread";
  pid_t pid = fork();
  if (pid == 0) {
    long kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
      char line[128];
      while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmSize: %ld", &kb) == 1) break;
      std::fclose(f);
    }
    // A quarter of a megabyte more than the process has now: a thread's stack (at
    // least a megabyte) does not fit, the join's own few allocations do.
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    const rlimit lowered{static_cast<rlim_t>(kb + 256) * 1024, limit.rlim_max};
    if (kb == 0 || setrlimit(RLIMIT_AS, &lowered) != 0) _exit(2);
    kernel::PeerHello self;
    kernel::JoinResult joined;
    const bool took = kernel::JoinPlace(kernel::kModuleRecord.name, "no-thread", self, nullptr,
                                        {}, nullptr, joined);
    _exit(took ? 3 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no limit set, 3: it took a place";
  std::vector<std::string> sockets;
  if (DIR* d = opendir(place.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string name = e->d_name; name.size() > 5 && name.ends_with(".sock")) sockets.push_back(name);
    closedir(d);
  }
  EXPECT_TRUE(sockets.empty()) << sockets.front();
#endif
}

// A socket bound at `path`, listening or not; none on failure.
kernel::UniqueFd BoundSocket(const std::string& path, bool listening) {
  kernel::UniqueFd fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (!fd || path.size() >= sizeof addr.sun_path) return {};
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return {};
  if (listening && listen(fd.get(), 1) != 0) return {};
  return fd;
}

// A process id that no process has now.
pid_t DeadProcess() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// What a copy that died while taking its handle left is removed by the next that
// joins; the socket of one that is taking its handle now is not.
TEST(Place, SocketsOfCopiesThatDiedInTheirStartUpAreRemoved) {
  instances::RuntimeDirectory base;
  const std::string display = "starting";
  const std::string place = base.path() + "/" + kernel::SanitizedName(kernel::kModuleRecord.name) + "@" + display;
  ASSERT_EQ(mkdir(place.c_str(), 0700), 0);
  struct Case {
    const char* what;
    pid_t pid;
    bool listening;
    bool removed;
  } cases[] = {
      {"its process gone, nothing listening", DeadProcess(), false, true},
      {"its process running, not yet listening", 1, false, false},
      {"its process unseen, but listening", DeadProcess(), true, false},
  };
  std::vector<kernel::UniqueFd> sockets;
  for (const Case& c : cases) {
    sockets.push_back(BoundSocket(place + "/new-" + std::to_string(c.pid) + ".sock", c.listening));
    ASSERT_TRUE(sockets.back()) << c.what;
  }
  sockets.erase(sockets.begin());  // the first one's copy is gone: its socket closes
  ASSERT_NE(PlaceJoined(display), "");
  for (const Case& c : cases) {
    struct stat st {};
    const std::string path = place + "/new-" + std::to_string(c.pid) + ".sock";
    EXPECT_EQ(lstat(path.c_str(), &st) != 0, c.removed) << c.what;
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
