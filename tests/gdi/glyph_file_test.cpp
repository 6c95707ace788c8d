// The system font's glyphs remembered between runs: the file a start writes holds the
// pixels FreeType renders, a later start takes them without loading FreeType, and a
// stale or damaged file is never drawn but rendered afresh and replaced. Each case has
// its own fontconfig configuration (FONTCONFIG_FILE) over a copy of Debian's DejaVu
// Sans, its own cache and home; a "start" is the font found anew in the process
// (ForgetSystemFontsForTesting) or, where what is mapped matters, a child process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_face.h"
#include "platform/gdi/glyph_file.h"
#include "platform/gdi/glyph_render.h"
#include "platform/gdi/scale.h"
#include "tests/gdi/font_environment.h"
#include "tests/support/private_dir.h"

namespace {

using fonttest::Read;
using fonttest::Write;

bool SameGlyph(const gdi::Glyph& a, const gdi::Glyph& b) {
  const size_t n = static_cast<size_t>(a.width) * a.height;
  return a.advance == b.advance && a.left == b.left && a.top == b.top && a.width == b.width &&
         a.height == b.height && (n == 0 || std::memcmp(a.coverage, b.coverage, n) == 0);
}

bool SameMetrics(const gdi::FontMetrics& a, const gdi::FontMetrics& b) {
  return a.height == b.height && a.ascent == b.ascent && a.descent == b.descent &&
         a.internalLeading == b.internalLeading && a.externalLeading == b.externalLeading &&
         a.aveCharWidth == b.aveCharWidth && a.maxCharWidth == b.maxCharWidth;
}

class GlyphFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    for (const char* sub : {"fonts", "home", "cache", "fccache"}) ASSERT_EQ(mkdir((dir / sub).c_str(), 0700), 0);
    Write(dir / "fonts/DejaVuSans.ttf", Read("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    Write(dir / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + (dir / "fonts") + "</dir><cachedir>" +
                                  (dir / "fccache") + "</cachedir></fontconfig>\n");
    fonttest::UseFontEnvironmentOf(dir);
    gdi::ForgetSystemFontsForTesting();
  }
  void TearDown() override { gdi::SetDpi(gdi::kBaseDpi); }

  // A start at `dpi`: the font found anew; true when its glyphs came from the file.
  bool Start(int dpi) {
    gdi::ForgetSystemFontsForTesting();
    gdi::SetDpi(dpi);
    gdi::SystemFontMetrics();
    return gdi::SystemFontFromFile();
  }

  // The remembered file at `dpi` holds for the face found.
  bool Holds(int dpi) {
    gdi::FontFace face;
    if (gdi::FindSystemFace(face) != gdi::FaceSource::Remembered) return false;
    gdi::GlyphSet set;
    return gdi::TakeRememberedGlyphs(face, dpi, gdi::GlyphLoadFlags(), gdi::GlyphRenderMode(), set) != nullptr;
  }

  support::PrivateDir dir{"glyph-file"};
};

TEST_F(GlyphFileTest, TheFileHoldsThePixelsFreeTypeRenders) {
  EXPECT_EQ(gdi::GlyphFilePath(96), dir / "cache/tavrinel/glyphs-96");
  for (int dpi : {96, 144, 192}) {
    SCOPED_TRACE(dpi);
    EXPECT_FALSE(Start(dpi));  // rendered, and remembered
    EXPECT_TRUE(Start(dpi));   // the next start takes the file
    gdi::FontFace face;
    ASSERT_EQ(gdi::FindSystemFace(face), gdi::FaceSource::Remembered);
    gdi::GlyphSet fromFile;
    ASSERT_NE(gdi::TakeRememberedGlyphs(face, dpi, gdi::GlyphLoadFlags(), gdi::GlyphRenderMode(), fromFile), nullptr);
    gdi::RenderedFont fresh;
    ASSERT_TRUE(gdi::RenderSystemFont(face, dpi, fresh));
    EXPECT_TRUE(SameMetrics(fromFile.metrics, fresh.set.metrics));
    EXPECT_TRUE(SameMetrics(gdi::SystemFontMetrics(), fresh.set.metrics));
    EXPECT_EQ(fresh.set.metrics.height, gdi::Scaled(16));
    int inked = 0;
    for (int c = 0; c < 256; ++c) {
      EXPECT_TRUE(SameGlyph(fromFile.glyphs[c], fresh.set.glyphs[c])) << c;
      inked += fresh.set.glyphs[c].width > 0;
      if (c >= 32) {
        EXPECT_TRUE(SameGlyph(gdi::GlyphFor(static_cast<unsigned char>(c)), fresh.set.glyphs[c])) << c;
      }
    }
    EXPECT_GT(inked, 180);  // printable ASCII and Latin-1 drawn, not blanks
  }
  struct stat st;
  ASSERT_EQ(stat((dir / "cache/tavrinel").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(gdi::GlyphFilePath(96).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// ---- stale and damaged files -------------------------------------------------------

gdi::GlyphFileHeader HeaderOf(const std::string& bytes) {
  gdi::GlyphFileHeader h;
  std::memcpy(&h, bytes.data(), sizeof h);
  return h;
}

void PutHeader(std::string& bytes, const gdi::GlyphFileHeader& h) { std::memcpy(bytes.data(), &h, sizeof h); }

// A change to the header of the 96 dpi file.
std::function<void(const support::PrivateDir&)> Patch(std::function<void(gdi::GlyphFileHeader&, size_t)> change) {
  return [change](const support::PrivateDir&) {
    std::string path = gdi::GlyphFilePath(96), bytes = Read(path);
    gdi::GlyphFileHeader h = HeaderOf(bytes);
    change(h, bytes.size());
    PutHeader(bytes, h);
    Write(path, bytes);
  };
}

struct Stale {
  const char* name;
  std::function<void(const support::PrivateDir&)> apply;
};

void PrintTo(const Stale& stale, std::ostream* os) { *os << stale.name; }

const Stale kStale[] = {
    {"FaceFileTouched",
     [](const support::PrivateDir& d) {
       struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
       ASSERT_EQ(utimensat(AT_FDCWD, (d / "fonts/DejaVuSans.ttf").c_str(), times, 0), 0);
     }},
    {"FaceStampDiffers", Patch([](gdi::GlyphFileHeader& h, size_t) { h.faceStamp.nanoseconds ^= 1; })},
    {"AnotherFaceIndex", Patch([](gdi::GlyphFileHeader& h, size_t) { h.faceIndex = 1; })},
    {"AnotherDpisFile",
     [](const support::PrivateDir&) { Write(gdi::GlyphFilePath(96), Read(gdi::GlyphFilePath(144))); }},
    {"LibraryStampChanged", Patch([](gdi::GlyphFileHeader& h, size_t) { h.rendererStamp.seconds += 1; })},
    {"ProgramIdentityChanged",
     [](const support::PrivateDir&) {
       std::string path = gdi::GlyphFilePath(96), bytes = Read(path);
       gdi::GlyphFileHeader h = HeaderOf(bytes);
       ASSERT_GT(h.program.length, 0u);
       bytes[h.program.offset + h.program.length - 1] ^= 1;
       Write(path, bytes);
     }},
    {"OtherFlags", Patch([](gdi::GlyphFileHeader& h, size_t) { h.loadFlags ^= 1; })},
    {"Truncated",
     [](const support::PrivateDir&) {
       std::string path = gdi::GlyphFilePath(96), bytes = Read(path);
       Write(path, bytes.substr(0, bytes.size() - 1));
     }},
    {"ShorterThanItsHeader",
     [](const support::PrivateDir&) {
       std::string path = gdi::GlyphFilePath(96);
       Write(path, Read(path).substr(0, sizeof(gdi::GlyphFileHeader) - 1));
     }},
    {"Empty", [](const support::PrivateDir&) { Write(gdi::GlyphFilePath(96), ""); }},
    {"WrongMagic", Patch([](gdi::GlyphFileHeader& h, size_t) { h.magic[0] = 'X'; })},
    {"WrongVersion", Patch([](gdi::GlyphFileHeader& h, size_t) { h.version += 1; })},
    {"TextPastTheEnd",
     Patch([](gdi::GlyphFileHeader& h, size_t size) { h.facePath.offset = static_cast<uint32_t>(size + 1); })},
    {"CoveragePastTheEnd",
     Patch([](gdi::GlyphFileHeader& h, size_t size) {
       h.glyphs['A'].offset = static_cast<uint32_t>(size - h.glyphs['A'].width * h.glyphs['A'].height + 1);
     })},
    {"CoverageInTheHeader", Patch([](gdi::GlyphFileHeader& h, size_t) { h.glyphs['A'].offset = 0; })},
    {"TextLengthOverflows",
     Patch([](gdi::GlyphFileHeader& h, size_t) { h.rendererPath.length = 0xFFFFFFFFu - h.rendererPath.offset + 2; })},
    {"CoverageLengthOverflows",
     Patch([](gdi::GlyphFileHeader& h, size_t) {
       h.glyphs['W'].width = 0x10000;
       h.glyphs['W'].height = 0x10000;
     })},
    {"NegativeSize", Patch([](gdi::GlyphFileHeader& h, size_t) { h.glyphs['W'].width = -1; })},
    {"GlyphOutOfReach", Patch([](gdi::GlyphFileHeader& h, size_t) { h.glyphs['W'].left = 0x7FFFFFF0; })},
    {"MetricsOutOfReach", Patch([](gdi::GlyphFileHeader& h, size_t) { h.height = -16; })},
};

class StaleGlyphFileTest : public GlyphFileTest, public testing::WithParamInterface<Stale> {};

TEST_P(StaleGlyphFileTest, IsRenderedAfreshAndReplaced) {
  ASSERT_FALSE(Start(144));
  ASSERT_FALSE(Start(96));
  ASSERT_TRUE(Start(96));
  GetParam().apply(dir);
  const std::string damaged = Read(gdi::GlyphFilePath(96));
  EXPECT_FALSE(Start(96));  // never drawn from
  EXPECT_EQ(gdi::SystemFontMetrics().height, 16);
  EXPECT_NE(Read(gdi::GlyphFilePath(96)), damaged);
  EXPECT_TRUE(Holds(96));
  EXPECT_TRUE(Start(96));
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleGlyphFileTest, testing::ValuesIn(kStale),
                         [](const testing::TestParamInfo<Stale>& param) { return std::string(param.param.name); });

TEST_F(GlyphFileTest, ACacheThatCannotBeWrittenCostsOnlyTheRendering) {
  Write(dir / "cache/tavrinel", "a file where the folder would be");
  EXPECT_FALSE(Start(96));
  EXPECT_EQ(gdi::SystemFontMetrics().height, 16);
  EXPECT_GT(gdi::GlyphFor('A').width, 0);
  EXPECT_FALSE(Start(96));
}

// ---- what a start maps -----------------------------------------------------------------

// How many objects the dynamic loader has loaded so far, unloaded ones included.
unsigned long long LoadedObjects() {
  unsigned long long adds = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t size, void* data) {
        if (size >= offsetof(dl_phdr_info, dlpi_adds) + sizeof info->dlpi_adds)
          *static_cast<unsigned long long*>(data) = info->dlpi_adds;
        return 1;
      },
      &adds);
  return adds;
}

bool FreeTypeMapped() {
  std::string maps = Read("/proc/self/maps");
  return maps.find("libfreetype") != std::string::npos;
}

// What `start` returns, plus 10 when it loaded a shared object and 20 when it loaded none.
int LoadsOf(const std::function<int()>& start) {
  const unsigned long long before = LoadedObjects();
  const int result = start();
  return result + (LoadedObjects() == before ? 20 : 10);
}

// Runs `body` in a child process; its exit status.
int InChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(GlyphFileTest, AStartWithAValidFileMapsNoFreeType) {
  ASSERT_FALSE(FreeTypeMapped());
  // Whether a start loaded any library at all, FreeType unloaded again included, shows in
  // the dynamic loader's count of loads (LoadsOf). 0: rendered; 1: from the file;
  // anything else: wrong. Either way nothing of FreeType is left mapped once the font is
  // set up.
  auto start = [] {
    gdi::SystemFontMetrics();
    gdi::TextWidth("640 pixels by 480 pixels", -1);
    if (gdi::GlyphFor('A').width == 0) return 9;
    if (FreeTypeMapped()) return 8;
    return gdi::SystemFontFromFile() ? 1 : 0;
  };
  EXPECT_EQ(InChild([&] { return LoadsOf(start); }), 10 + 0);  // fontconfig asked, FreeType rendered
  EXPECT_EQ(InChild([&] { return LoadsOf(start); }), 20 + 1);  // from the file: never loaded
  // A density without its file: FreeType is loaded then, for that one, and unloaded.
  EXPECT_EQ(InChild([&] {
              if (start() != 1) return 7;
              gdi::SetDpi(144);
              return LoadsOf(start);
            }),
            10 + 0);
}

}  // namespace
