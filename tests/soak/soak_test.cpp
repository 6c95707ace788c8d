// Long and extreme runs of tavrinel-headless: memory over 10,000 random commands, the
// largest client area, and scripts with lines it must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/soak/script_gen.h"
#include "tests/support/private_dir.h"
#include "tests/support/process.h"

namespace {

// tavrinel-headless reading its script from a pipe, so that the test can stop it
// between two commands and look at the process. The runner reads the next line only
// when everything before it has run, and writes what `print` prints at once: when
// the output of a `print` has come, the process waits for its next line.
class Headless {
 public:
  explicit Headless(std::vector<std::string> args = {}) {
    args.insert(args.begin(), TAVRINEL_HEADLESS);
    args.push_back("-");
    // A runtime directory of its own, so that copies run by other tests at the same
    // time never meet this one as a previous instance.
    child_ = process::Child(args, {.env = {"XDG_RUNTIME_DIR=" + runtime_.path()}, .input = process::Stream::Pipe});
  }

  bool started() const { return child_.started(); }

  // Writes the lines, reading what comes back meanwhile.
  void send(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    child_.send(text);
  }

  // Waits until `total` lines of output have come; false if the process ended first.
  bool waitForLines(size_t total) { return child_.waitForLines(total); }

  // VmRSS and VmHWM from /proc, in kB.
  std::map<std::string, long> memory() const {
    std::map<std::string, long> m;
    std::ifstream f("/proc/" + std::to_string(child_.pid()) + "/status");
    std::string key;
    long value = 0;
    std::string line;
    while (std::getline(f, line)) {
      std::istringstream words(line);
      if (words >> key >> value && (key == "VmRSS:" || key == "VmHWM:")) m[key.substr(0, key.size() - 1)] = value;
    }
    return m;
  }

  // Ends the script, reads everything that is left and returns the exit status (-1 if
  // it did not exit); maxRssKb() is then the process's peak.
  int finish() {
    child_.closeInput();
    return child_.wait() ? child_.status() : -1;
  }

  const std::string& out() const { return child_.out(); }
  const std::string& err() const { return child_.err(); }
  long maxRssKb() const { return child_.maxRssKb(); }

 private:
  support::PrivateDir runtime_{"soak"};
  process::Child child_;
};

// What the allocator keeps of freed memory swings the resident size by up to about a
// megabyte; a leak of 120 bytes a command passes that over 9,000 commands.
constexpr long kSlackKb = 1024;

size_t CountPrints(const std::vector<std::string>& lines) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), "print"));
}

TEST(Soak, MemoryStaysFlatOverTenThousandCommands) {
  constexpr int kCommands = 10000;
  constexpr int kStep = 1000;
  std::vector<std::string> script = soak::GenerateScript(20240917, kCommands);
  Headless h;
  ASSERT_TRUE(h.started());
  size_t expectedLines = 0;
  std::vector<std::map<std::string, long>> samples;
  for (int at = kStep; at <= kCommands; at += kStep) {
    size_t begin = static_cast<size_t>(at - kStep);
    size_t end = at == kCommands ? script.size() : static_cast<size_t>(at);
    std::vector<std::string> chunk(script.begin() + static_cast<long>(begin), script.begin() + static_cast<long>(end));
    // The same window at every sample, so that its pixels weigh the same.
    chunk.push_back("size 640 480");
    chunk.push_back("print");
    expectedLines += CountPrints(chunk);
    h.send(chunk);
    ASSERT_TRUE(h.waitForLines(expectedLines)) << "ended before command " << end << ", output: " << h.out() << h.err();
    samples.push_back(h.memory());
  }
  EXPECT_EQ(h.finish(), 0) << h.err();
  EXPECT_EQ(h.err(), "");

  std::ostringstream figures;
  for (size_t i = 0; i < samples.size(); ++i)
    figures << "after " << (i + 1) * kStep << " commands: VmRSS " << samples[i]["VmRSS"] << " kB, VmHWM "
            << samples[i]["VmHWM"] << " kB\n";
  std::cout << figures.str();
  const std::map<std::string, long>& first = samples.front();
  for (const std::map<std::string, long>& s : samples) {
    EXPECT_LE(s.at("VmRSS"), first.at("VmRSS") + kSlackKb) << figures.str();
    EXPECT_LE(s.at("VmHWM"), first.at("VmHWM") + kSlackKb) << figures.str();
  }
}

TEST(Soak, LargestClientAreaStaysUnderOneHundredMegabytes) {
  Headless h;
  ASSERT_TRUE(h.started());
  h.send({"size 32767 32767", "print", "menu Colors \"White on Black\"", "print", "menu Units", "click Inches",
          "click Ok", "print", "sysmenu About...", "key Enter", "post 5 0 -1", "post 273 108 0", "print"});
  ASSERT_TRUE(h.waitForLines(4)) << h.err();
  long hwm = h.memory()["VmHWM"];
  EXPECT_EQ(h.finish(), 0) << h.err();
  std::vector<std::string> printed;
  std::istringstream lines(h.out());
  for (std::string l; std::getline(lines, l);) printed.push_back(l);
  ASSERT_EQ(printed.size(), 4u);
  EXPECT_EQ(printed[0], "3.277E+004 pixels by 3.277E+004 pixels");
  EXPECT_EQ(printed[3], "-0.013 inches by -0.013 inches");
  std::cout << "32767 by 32767: VmHWM " << hwm << " kB, peak at exit " << h.maxRssKb() << " kB\n";
  EXPECT_LT(hwm, 100 * 1024);
  EXPECT_LT(h.maxRssKb(), 100 * 1024);
}

TEST(Soak, ElevenThousandDialogsInOneRun) {
  // Each dialog is six or seven windows: more windows in all than a 16-bit handle can
  // name, so that handles must be used again; and memory must not grow with them.
  auto dialogs = [](int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
      bool units = i % 2 == 0;
      lines.push_back(units ? "post 273 111 0" : "post 274 110 0");
      lines.push_back(units ? "click Cancel" : "key Escape");
    }
    lines.push_back("print");
    return lines;
  };
  Headless h;
  ASSERT_TRUE(h.started());
  h.send(dialogs(1000));
  ASSERT_TRUE(h.waitForLines(1)) << h.err();
  std::map<std::string, long> early = h.memory();
  h.send(dialogs(10500));
  ASSERT_TRUE(h.waitForLines(2)) << "the run ended early, status " << h.finish() << "\n" << h.err();
  std::map<std::string, long> late = h.memory();
  h.send({"menu Units", "click Inches", "click Ok", "print"});
  ASSERT_TRUE(h.waitForLines(3)) << h.err();
  EXPECT_EQ(h.finish(), 0) << h.err();
  EXPECT_EQ(h.err(), "");
  EXPECT_NE(h.out().find("inches by"), std::string::npos) << h.out();
  std::cout << "dialogs: VmRSS " << early["VmRSS"] << " kB after 1000, " << late["VmRSS"] << " kB after 11500\n";
  EXPECT_LE(late["VmRSS"], early["VmRSS"] + kSlackKb);
}

TEST(Soak, BadLinesAreRefusedOneByOneAndChangeNothing) {
  const std::vector<std::string> good{
      "size 300 200",         "print",      "menu Colors \"White on Black\"", "dump", "menu Units",
      "click Millimeters",    "click Ok",   "print",                          "size 32767 0",
      "post 273 108 0",       "print",      "dump"};
  // Each follows the good line of the same index (the last ones come at the end); the
  // fifth and sixth come while the Units dialog is open, and must leave it open.
  const std::vector<std::string> bad{
      "size 640",                     // too few numbers
      "size -1 10",                   // out of range
      "size 32768 1",                 //
      "size 10 ten",                  // not a number
      "click NoSuchButton",           // no such control in the dialog: nothing to click
      "click \"Millimeters",          // a quote not closed
      "frobnicate",                   // no such command
      "menu",                         // no item
      "menu NoSuchMenu",              // nothing to click
      "key Banana",                   // no such key
      "post 70000 0 0",               // message number too large
      "post 5 0",                     // too few words
      "print now",                    // print takes nothing
      "dump all",                     //
      "shot",                         // no file
      "shot /nonexistent/dir/x.png",  // cannot be written
      "mouse 1",                      //
      "drag 1 2 3",                   //
      "sysmenu",                      //
      "click NoSuchButton",           // no dialog open
  };
  std::vector<std::string> mixed;
  std::set<int> badLineNumbers;
  for (size_t i = 0; i < std::max(good.size(), bad.size()); ++i) {
    if (i < good.size()) mixed.push_back(good[i]);
    if (i < bad.size()) {
      mixed.push_back(bad[i]);
      badLineNumbers.insert(static_cast<int>(mixed.size()));
    }
  }
  Headless plain;
  plain.send(good);
  int plainCode = plain.finish();
  Headless withBad;
  withBad.send(mixed);
  int badCode = withBad.finish();

  EXPECT_EQ(plainCode, 0) << plain.err();
  EXPECT_EQ(plain.err(), "");
  EXPECT_EQ(badCode, 2);
  EXPECT_EQ(withBad.out(), plain.out());
  std::multiset<int> refused;
  std::istringstream errLines(withBad.err());
  for (std::string l; std::getline(errLines, l);) {
    int number = 0;
    ASSERT_EQ(std::sscanf(l.c_str(), "tavrinel-headless: line %d:", &number), 1) << l;
    refused.insert(number);
  }
  EXPECT_EQ(refused, std::multiset<int>(badLineNumbers.begin(), badLineNumbers.end())) << withBad.err();
}

}  // namespace
