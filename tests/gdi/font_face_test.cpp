// Finding the system font's face: remembered between runs, asked again whenever what
// the answer depends on has changed, and DejaVu Sans whatever the configuration puts
// before it. Each case runs on a fontconfig configuration of its own (FONTCONFIG_FILE)
// over copies of Debian's DejaVu fonts in a private folder, with its own cache and home.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/gdi/draw.h"
#include "platform/gdi/font_face.h"
#include "tests/gdi/font_environment.h"
#include "tests/support/private_dir.h"

namespace {

using fonttest::Read;
using fonttest::Write;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";

void Copy(const std::string& from, const std::string& to) { Write(to, Read(from)); }

// The case's configuration: these font folders of `dir`, and `rules` besides.
void Configure(const support::PrivateDir& dir, std::initializer_list<const char*> folders,
               const std::string& rules = "") {
  std::string text = "<?xml version=\"1.0\"?>\n<fontconfig>";
  for (const char* f : folders) text += "<dir>" + (dir / f) + "</dir>";
  Write(dir / "fonts.conf", text + "<cachedir>" + (dir / "fccache") + "</cachedir>" + rules + "</fontconfig>\n");
}

class FontFaceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    for (const char* sub : {"a", "b", "home", "cache", "fccache"}) ASSERT_EQ(mkdir((dir / sub).c_str(), 0700), 0);
    fonttest::UseFontEnvironmentOf(dir);
  }

  void Put(const char* file, const char* folder) { Copy(std::string(kDejaVu) + file, dir / folder + "/" + file); }

  gdi::FaceSource Find() { return gdi::FindSystemFace(face); }

  support::PrivateDir dir{"font-face"};
  gdi::FontFace face;
};

TEST_F(FontFaceTest, TheAnswerIsRememberedAndTakenNextTime) {
  Configure(dir, {"a"});
  Put("DejaVuSans.ttf", "a");
  Put("DejaVuSerif.ttf", "a");
  EXPECT_EQ(gdi::RememberedFaceFile(), dir / "cache/tavrinel/system-font");
  ASSERT_EQ(Find(), gdi::FaceSource::Matched);
  EXPECT_EQ(face.path, dir / "a/DejaVuSans.ttf");
  EXPECT_EQ(face.index, 0);
  ASSERT_EQ(Find(), gdi::FaceSource::Remembered);
  EXPECT_EQ(face.path, dir / "a/DejaVuSans.ttf");
  // The face it takes is the one drawn.
  EXPECT_EQ(gdi::SystemFontMetrics().height, 16);
}

// Between a first run, which remembers its answer, and a second, something changes: the
// second asks fontconfig again and finds the face where it is now.
struct Change {
  const char* name;
  bool firstSeesB;  // the first run's configuration has folder b too (empty then)
  std::function<void(const support::PrivateDir&)> apply;
  const char* foundIn;  // the folder the second run finds DejaVuSans.ttf in
};

void PrintTo(const Change& change, std::ostream* os) { *os << change.name; }

class StaleEntryTest : public FontFaceTest, public testing::WithParamInterface<Change> {};

const Change kChanges[] = {
    {"FontMoved", true,
     [](const support::PrivateDir& d) {
       ASSERT_EQ(std::rename((d / "a/DejaVuSans.ttf").c_str(), (d / "b/DejaVuSans.ttf").c_str()), 0);
     },
     "b"},
    {"ConfigurationChanged", false,
     [](const support::PrivateDir& d) {
       Copy(d / "a/DejaVuSans.ttf", d / "b/DejaVuSans.ttf");
       Configure(d, {"b"});
     },
     "b"},
    {"FontUpdatedInPlace", true,
     [](const support::PrivateDir& d) {
       struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
       ASSERT_EQ(utimensat(AT_FDCWD, (d / "a/DejaVuSans.ttf").c_str(), times, 0), 0);
     },
     "a"},
    {"UserConfigurationAppeared", true,
     [](const support::PrivateDir& d) {
       ASSERT_EQ(mkdir((d / "home/.config").c_str(), 0700), 0);
       ASSERT_EQ(mkdir((d / "home/.config/fontconfig").c_str(), 0700), 0);
       Write(d / "home/.config/fontconfig/fonts.conf", "<fontconfig/>\n");
     },
     "a"},
    {"EnvironmentChanged", true, [](const support::PrivateDir&) { setenv("FONTCONFIG_PATH", "/nonexistent", 1); }, "a"},
    {"EntryDamaged", true,
     [](const support::PrivateDir&) {
       std::string entry = gdi::RememberedFaceFile();
       std::string text = Read(entry);
       Write(entry, text.substr(0, text.size() - 3));
     },
     "a"},
    {"EntryNamesAnotherFace", true,
     [](const support::PrivateDir&) {
       std::string entry = gdi::RememberedFaceFile();
       std::string text = Read(entry);
       size_t at = text.find("DejaVuSans.ttf");
       Write(entry, text.replace(at, 14, "DejaVuSerif.ttf"));
     },
     "a"},
};

TEST_P(StaleEntryTest, IsNotTaken) {
  if (GetParam().firstSeesB)
    Configure(dir, {"a", "b"});
  else
    Configure(dir, {"a"});
  Put("DejaVuSans.ttf", "a");
  Put("DejaVuSerif.ttf", "a");
  ASSERT_EQ(Find(), gdi::FaceSource::Matched);
  ASSERT_EQ(face.path, dir / "a/DejaVuSans.ttf");
  GetParam().apply(dir);
  ASSERT_EQ(Find(), gdi::FaceSource::Matched);
  EXPECT_EQ(face.path, dir / GetParam().foundIn + "/DejaVuSans.ttf");
  // And that answer is remembered in turn.
  EXPECT_EQ(Find(), gdi::FaceSource::Remembered);
}

INSTANTIATE_TEST_SUITE_P(Changes, StaleEntryTest, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Change>& param) { return std::string(param.param.name); });

TEST_F(FontFaceTest, DejaVuSansIsTakenWhereTheConfigurationPutsAnotherFamilyFirst) {
  Configure(dir, {"a"},
            "<match><test name=\"family\"><string>DejaVu Sans</string></test>"
            "<edit name=\"family\" mode=\"assign\" binding=\"strong\"><string>DejaVu Serif</string></edit></match>");
  Put("DejaVuSerif.ttf", "a");
  Put("DejaVuSans.ttf", "a");
  ASSERT_EQ(Find(), gdi::FaceSource::Matched);
  EXPECT_EQ(face.path, dir / "a/DejaVuSans.ttf");
}

TEST_F(FontFaceTest, AMissingFaceEndsTheProgramWithOneLine) {
  Configure(dir, {"a"});
  Put("DejaVuSerif.ttf", "a");
  EXPECT_EQ(Find(), gdi::FaceSource::Missing);
  EXPECT_TRUE(face.path.empty());
  EXPECT_DEATH(gdi::SystemFontMetrics(),
               "^tavrinel: system font: DejaVu Sans not found \\(the Debian package fonts-dejavu-core provides it\\)\n$");
}

}  // namespace
