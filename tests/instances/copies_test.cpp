// Several copies of the program at once, each its own process as a user starts it.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/instances/copy_process.h"

namespace {

using instances::Copy;
using instances::Scratch;
using instances::UnitsOf;

// Runs real processes of the headless program against one scratch runtime directory and checks
// what a later copy takes over from a copy already running: the unit and the checked colour.
// Commands are only written to a copy's pipe, so the tests read a print or dump back before they
// start, end or kill another process that depends on them. Values that differ from the defaults,
// pixels and 108, show which copy a choice came from. The later tests cover copies that must be
// passed over: killed ones, another build's and another user's.
constexpr const char* kWhiteOnBlack = "post 273 109 0";
constexpr const char* kBlackOnWhite = "post 273 108 0";
constexpr const char* kOpenUnits = "post 273 111 0";

// Chooses a unit in the Units dialog and confirms it.
void ChooseUnit(Copy& copy, const std::string& button) {
  // Returns once the three commands are written, not when they have run. A caller that needs the
  // unit in force must print afterwards. Without the last click the unit is only marked in the
  // dialog.
  copy.send(kOpenUnits);
  copy.send("click " + button);
  copy.send("click Ok");
}

// Gives bare file names in directory order. A directory that cannot be opened gives an empty list,
// which the callers' checks for exactly one socket then report.
std::vector<std::string> SocketsIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      // The length test comes first because size() - 5 would wrap around for a shorter name and
      // compare would throw. For "65534.sock", 10 characters, the comparison starts at 5; a file
      // named just ".sock" is left out.
      if (n.size() > 5 && n.compare(n.size() - 5, 5, ".sock") == 0) names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

class Copies : public ::testing::Test {
 protected:
  Scratch scratch_;
  // Declared after scratch_ because it is initialised from it; members are initialised in the
  // order of their declaration.
  std::string runtime_ = scratch_.runtime();
};

TEST_F(Copies, FurtherCopyStartsWithTheChoicesOfTheRunningOne) {
  Copy first(runtime_, TAVRINEL_HEADLESS);
  ChooseUnit(first, "Inches");
  first.send(kWhiteOnBlack);
  // Waiting for this print matters: it shows that the choices are in force before the second copy
  // starts and looks for them.
  ASSERT_EQ(UnitsOf(first.print()), "inches") << first.errors();

  Copy second(runtime_, TAVRINEL_HEADLESS);
  EXPECT_EQ(UnitsOf(second.print()), "inches") << second.errors();
  EXPECT_EQ(second.checkedColor(), "109");
  // It never registered the class, and its window has the class and its menu.
  std::vector<std::string> d = second.dump();
  ASSERT_FALSE(d.empty());
  EXPECT_NE(d[0].find("class \"Tavrinel\""), std::string::npos) << d[0];
  EXPECT_NE(d[1].find("menu popup \"Colors\""), std::string::npos) << d[1];

  // From then on each keeps its own.
  first.send(kBlackOnWhite);
  // The two copies now change in opposite directions, first the colour and second the unit, so a
  // change leaking either way would show in one of the four checks below.
  ChooseUnit(second, "Millimeters");
  EXPECT_EQ(UnitsOf(second.print()), "millimeters");
  EXPECT_EQ(UnitsOf(first.print()), "inches");
  EXPECT_EQ(first.checkedColor(), "108");
  EXPECT_EQ(second.checkedColor(), "109");

  EXPECT_EQ(second.end(), 0) << second.errors();
  EXPECT_EQ(first.end(), 0) << first.errors();
}

TEST_F(Copies, CopyStartedDuringTheUnitsDialogTakesTheUnitInForce) {
  Copy first(runtime_, TAVRINEL_HEADLESS);
  ChooseUnit(first, "Millimeters");
  ASSERT_EQ(UnitsOf(first.print()), "millimeters") << first.errors();
  first.send(kOpenUnits);
  first.send("click Inches");  // marked, not yet in force
  std::vector<std::string> d = first.dump();
  bool dialogOpen = false;
  for (const std::string& line : d) dialogOpen = dialogOpen || line.find("\"Tavrinel Units\"") != std::string::npos;
  // Proves that the dialog is open with its click handled when the second copy starts; otherwise
  // the test could pass without ever reaching the state it is about.
  ASSERT_TRUE(dialogOpen);

  Copy second(runtime_, TAVRINEL_HEADLESS);
  EXPECT_EQ(UnitsOf(second.print()), "millimeters") << second.errors();

  // Puts inches in force in the first copy only. The second keeps the millimeters it took at its
  // start.
  first.send("click Ok");
  EXPECT_EQ(UnitsOf(first.print()), "inches");
  EXPECT_EQ(UnitsOf(second.print()), "millimeters");
  EXPECT_EQ(second.end(), 0) << second.errors();
  EXPECT_EQ(first.end(), 0) << first.errors();
}

TEST_F(Copies, ThirdCopyAfterTheFirstHasEnded) {
  Copy first(runtime_, TAVRINEL_HEADLESS);
  // A painted line shows that the first copy is up, so the one started next is really a further
  // copy.
  ASSERT_FALSE(first.print().empty()) << first.errors();
  Copy second(runtime_, TAVRINEL_HEADLESS);
  ASSERT_FALSE(second.print().empty()) << second.errors();
  // The choices are made in the second copy, not the first, so 109 and inches in the third can
  // only have come from the second.
  second.send(kWhiteOnBlack);
  ChooseUnit(second, "Inches");
  ASSERT_EQ(UnitsOf(second.print()), "inches");
  ASSERT_EQ(first.end(), 0) << first.errors();

  // The second copy received the class and serves it now that the first has gone.
  Copy third(runtime_, TAVRINEL_HEADLESS);
  EXPECT_EQ(UnitsOf(third.print()), "inches") << third.errors();
  EXPECT_EQ(third.checkedColor(), "109");
  EXPECT_EQ(third.windowClass(), "Tavrinel");
  EXPECT_EQ(third.end(), 0) << third.errors();
  EXPECT_EQ(second.end(), 0) << second.errors();
}

TEST_F(Copies, KilledCopyLeavesNothingThatMisleads) {
  const std::string place = Scratch::Place(runtime_);
  {
    // Sets 109 before it dies, so that a next copy showing 108 has taken nothing from it.
    Copy only(runtime_, TAVRINEL_HEADLESS);
    only.send(kWhiteOnBlack);
    ASSERT_FALSE(only.print().empty()) << only.errors();
    only.kill();
  }
  ASSERT_EQ(SocketsIn(place).size(), 1u);  // what the killed copy left

  auto started = std::chrono::steady_clock::now();
  Copy next(runtime_, TAVRINEL_HEADLESS);
  EXPECT_EQ(UnitsOf(next.print()), "pixels") << next.errors();
  // Covers the time from the start to the answered print: the socket left behind must not cost the
  // new copy a long wait.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_EQ(next.checkedColor(), "108");
  EXPECT_EQ(next.windowClass(), "Tavrinel");
  EXPECT_EQ(SocketsIn(place).size(), 1u);  // its own only

  // Killed while an earlier copy runs: the earlier one is the previous instance.
  next.send(kWhiteOnBlack);
  // The surviving copy gets inches and 109, the killed one below millimeters and 108, so the last
  // copy's values tell which of the two it read.
  ChooseUnit(next, "Inches");
  ASSERT_EQ(UnitsOf(next.print()), "inches");
  {
    Copy killed(runtime_, TAVRINEL_HEADLESS);
    ASSERT_EQ(killed.checkedColor(), "109");
    killed.send(kBlackOnWhite);
    ChooseUnit(killed, "Millimeters");
    // Confirms that the differing choices were in force before the kill; a copy killed earlier
    // might still hold inches.
    ASSERT_EQ(UnitsOf(killed.print()), "millimeters");
    killed.kill();
  }
  Copy after(runtime_, TAVRINEL_HEADLESS);
  EXPECT_EQ(UnitsOf(after.print()), "inches") << after.errors();
  EXPECT_EQ(after.checkedColor(), "109");
  EXPECT_EQ(after.end(), 0) << after.errors();
  EXPECT_EQ(next.end(), 0) << next.errors();
}

TEST_F(Copies, CopyOfAnotherBuildIsNoPreviousInstance) {
  // Shares the runtime directory with the copy started below, so the build is what keeps them
  // apart.
  Copy other(runtime_, TAVRINEL_HEADLESS_OTHER_BUILD);
  other.send(kWhiteOnBlack);
  ChooseUnit(other, "Inches");
  ASSERT_EQ(UnitsOf(other.print()), "inches") << other.errors();

  // Started as a first instance: its own class, the defaults.
  Copy real(runtime_, TAVRINEL_HEADLESS);
  EXPECT_EQ(UnitsOf(real.print()), "pixels") << real.errors();
  EXPECT_EQ(real.checkedColor(), "108");
  EXPECT_EQ(real.windowClass(), "Tavrinel");
  EXPECT_EQ(real.end(), 0) << real.errors();
  EXPECT_EQ(other.end(), 0) << other.errors();
}

// A copy run as another user, whose socket is put where this user's copies look:
// its data is never read, and it reads none.
TEST_F(Copies, CopyOfAnotherUserIsNeverRead) {
  // Root is needed both to change the user of a copy and to give files to another user.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a copy as another user";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv";
  const uid_t nobody = 65534;
  const std::vector<std::string> asNobody{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  // Tries the program with the other user's rights, since a directory above it may be closed to
  // that user. The quotes keep a path with spaces in one piece for the shell.
  const std::string canRun = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/test -x '" +
                             std::string(TAVRINEL_HEADLESS) + "'";
  if (std::system(canRun.c_str()) != 0) GTEST_SKIP() << "the other user cannot run the program";
  // Lets the other user pass through the scratch directory to its own runtime directory without
  // being able to list it.
  ASSERT_EQ(chmod(scratch_.path().c_str(), 0711), 0);
  const std::string theirRuntime = scratch_.path() + "/nobody";
  ASSERT_EQ(mkdir(theirRuntime.c_str(), 0700), 0);
  ASSERT_EQ(chown(theirRuntime.c_str(), nobody, nobody), 0);
  for (const std::string& runtime : {runtime_, theirRuntime}) {
    std::string place = Scratch::Place(runtime);
    ASSERT_EQ(mkdir(place.c_str(), 0700), 0);
    if (runtime == theirRuntime) {
      ASSERT_EQ(chown(place.c_str(), nobody, nobody), 0);
    }
  }

  // Both directions are tried: with rootFirst false, root's copy must not read the other user's;
  // with it true, the other user's must not read root's.
  struct Case {
    const char* what;
    bool rootFirst;
  } cases[] = {{"another user's copy, then ours", false}, {"ours, then another user's", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string firstRuntime = c.rootFirst ? runtime_ : theirRuntime;
    const std::string laterRuntime = c.rootFirst ? theirRuntime : runtime_;
    Copy first(firstRuntime, TAVRINEL_HEADLESS, c.rootFirst ? std::vector<std::string>{} : asNobody);
    first.send(kWhiteOnBlack);
    ChooseUnit(first, "Inches");
    ASSERT_EQ(UnitsOf(first.print()), "inches") << first.errors();

    // Its socket, made to look like one of the later copy's user, in that user's place.
    std::vector<std::string> sockets = SocketsIn(Scratch::Place(firstRuntime));
    // With exactly one socket there, sockets[0] is certain to be the first copy's.
    ASSERT_EQ(sockets.size(), 1u);
    std::string from = Scratch::Place(firstRuntime) + "/" + sockets[0];
    std::string to = Scratch::Place(laterRuntime) + "/" + sockets[0];
    uid_t laterUid = c.rootFirst ? nobody : 0;
    // Changes the owner of the socket file only; the process listening on it still runs as its own
    // user. With rootFirst false the file goes to uid 0, so its ownership alone no longer tells
    // the two users apart.
    ASSERT_EQ(lchown(from.c_str(), laterUid, laterUid), 0);
    // That user's place, which its last copy took away when it left.
    if (mkdir(Scratch::Place(laterRuntime).c_str(), 0700) == 0) {
      ASSERT_EQ(chown(Scratch::Place(laterRuntime).c_str(), laterUid, laterUid), 0);
    }
    // The socket stays bound to the same file when that is renamed, so a connection to the new
    // path reaches the first copy.
    ASSERT_EQ(rename(from.c_str(), to.c_str()), 0);

    Copy later(laterRuntime, TAVRINEL_HEADLESS, c.rootFirst ? asNobody : std::vector<std::string>{});
    // The defaults, although a copy with inches and 109 listens in this very place.
    EXPECT_EQ(UnitsOf(later.print()), "pixels") << later.errors();
    EXPECT_EQ(later.checkedColor(), "108");
    EXPECT_EQ(later.windowClass(), "Tavrinel");
    // The first is undisturbed.
    EXPECT_EQ(UnitsOf(first.print()), "inches");
    EXPECT_EQ(later.end(), 0) << later.errors();
    EXPECT_EQ(first.end(), 0) << first.errors();
    // The socket now lies under a path the first copy did not bind. Left there, it could be
    // counted in the next case, which expects one socket in this directory. The result is ignored,
    // as the file may already be gone.
    unlink(to.c_str());
  }
}

}  // namespace
