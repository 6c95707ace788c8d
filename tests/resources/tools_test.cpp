// The resource compiler and the module-definition compiler, run as the build runs them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/kernel/resource.h"
#include "tests/resources/resource_test_util.h"
#include "platform/winsys.h"

namespace fs = std::filesystem;
using namespace kernel;

namespace {

// What one run of a tool left behind: how it ended and what it wrote to standard error. Standard
// output is not captured.
struct ToolRun {
  // The exit status, or -1 when the shell that std::system started did not exit normally.
  int status;
  std::string err;
};

// Gives each test an empty directory of its own, in which the inputs are written, the tool runs,
// and the remaining files are listed. A test calls Write, then Tool, then Files or reads the
// outputs directly.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps apart the runs of other builds on the same machine.
    dir_ = fs::path(testing::TempDir()) /
           ("tavrinel_tools_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    // Process ids are reused, and a run that died before TearDown leaves its directory behind.
    // Clearing it first keeps old files out of the listings that the tests compare.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A name that ends in '/' is made a directory.
  void Write(const std::map<std::string, std::string>& files) {
    // Parent directories are not made for plain files, so a name with a directory part would need
    // its own entry such as "sub/". The map's order puts that entry before "sub/x".
    for (const auto& [name, content] : files) {
      if (name.ends_with('/')) fs::create_directories(dir_ / name);
      else std::ofstream(dir_ / name, std::ios::binary) << content;
    }
  }

  // Runs the tool through the shell with the test's directory as its working directory. The inputs
  // can then be given by bare names, and the messages begin with those names, as in "bad.rc:3:",
  // wherever the temporary directory lies.
  ToolRun Tool(const std::string& tool, const std::string& args) {
    // The directory and the tool's path are quoted against spaces, so neither may contain a single
    // quote. The arguments are left unquoted so that the shell splits them into words.
    std::string command = "cd '" + dir_.string() + "' && '" + tool + "' " + args + " 2> stderr.txt";
    // This is a wait status, not an exit code, so it has to be decoded with the W macros below. A
    // tool killed by a signal normally comes back as the shell's own exit code of 128 plus the
    // signal number, so a crash is not mistaken for the orderly failure status 1.
    int raw = std::system(command.c_str());
    std::ifstream in(dir_ / "stderr.txt");
    std::stringstream err;
    err << in.rdbuf();
    // Removed so that Files lists just the inputs and whatever the tool itself left.
    fs::remove(dir_ / "stderr.txt");
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err.str()};
  }

  // Lists the names directly inside the directory, without descending. A subdirectory appears by
  // its bare name, without the trailing '/' that Write takes.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    // A directory iterator promises no order. Sorting lets a test compare the whole list with a
    // fixed one.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Set in SetUp and removed with all its content in TearDown.
  fs::path dir_;
};

std::string Repeat(const std::string& text, size_t times) {
  std::string out;
  // Reserves the final length at once, since callers ask for up to 200,000 repeats.
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// `count` lines, the nth made by `line(n)`, n from 0.
template <typename Line>
std::string Lines(size_t count, Line line) {
  std::string out;
  for (size_t n = 0; n < count; ++n) out += line(n);
  return out;
}

// `count` empty dialogs named R0, R1 and on, one a line. (Built by appending: GCC 12's
// Release build warns falsely of an overlapping copy in "R" + std::to_string(n).)
std::string EmptyDialogs(size_t count) {
  return Lines(count, [](size_t n) {
    std::string line = "R";
    line += std::to_string(n);
    line += " DIALOG 0, 0, 1, 1 BEGIN END\n";
    return line;
  });
}

std::string StringWithId(const std::string& id) { return "STRINGTABLE\nBEGIN\n" + id + ", \"x\"\nEND\n"; }

// Runs every case in a fresh directory and checks three things: exit status 1, the message with
// its file and line, and that nothing but the inputs remains, not even an output that was there
// before the run.
TEST_F(ToolTest, MalformedInputFailsWithFileAndLineAndLeavesNoOutput) {
  struct Case {
    const char* what;
    bool rc;  // else the module-definition compiler
    // File names and contents for Write. The tool is always given bad.rc or bad.def, so one of
    // these must bear that name; the others are files it refers to.
    std::map<std::string, std::string> files;
    // A part of the expected standard error, not all of it. Some stop at "first at" or "first
    // defined at" and leave the position that follows unchecked.
    const char* message;
  };
  // Case holds a bare pointer to its message, so this built string needs a name and a life as long
  // as the table's. The c_str of a temporary would dangle by the time the loop runs.
  const std::string longNameMessage =
      "bad.def:1: module name " + std::string(300, 'N') + " is too long: 300 characters as the meeting place spells it, at most 16";
  const Case cases[] = {
      {"unknown resource type", true, {{"bad.rc", "// resources\n\nX FOO\n"}}, "bad.rc:3: unknown resource type FOO"},
      {"unterminated string", true,
       {{"bad.rc", "STRINGTABLE\nBEGIN\n  1, \"open\nEND\n"}}, "bad.rc:3: unterminated string"},
      {"undefined name", true,
       {{"bad.rc", "M MENU\nBEGIN\n  MENUITEM \"A\", IDM_NOWHERE\nEND\n"}}, "bad.rc:3: undefined name IDM_NOWHERE"},
      {"error inside an included header", true,
       {{"bad.rc", "#include \"ids.h\"\n"}, {"ids.h", "#define A 1\n#pragma once\n"}}, "ids.h:2: unknown directive #pragma"},
      {"missing header", true, {{"bad.rc", "\n#include \"none.h\"\n"}}, "bad.rc:2: cannot open included file \"none.h\""},
      {"macro redefined differently", true,
       {{"bad.rc", "#define A 1\n#define A 1\n#define A 2\n"}}, "bad.rc:3: A redefined (first defined at"},
      {"ragged icon picture", true,
       {{"bad.rc", "I ICON \"pic.icon\"\n"}, {"pic.icon", "####\n#..#\n#.#\n####\n"}},
       "pic.icon:3: row has 3 pixels, the first row 4"},
      {"odd pixel in the icon picture", true,
       {{"bad.rc", "I ICON \"pic.icon\"\n"}, {"pic.icon", "##\n#o\n"}}, "pic.icon:2: unexpected character 'o'"},
      {"missing END", true, {{"bad.rc", "M MENU\nBEGIN\n  MENUITEM \"A\", 1\n"}}, "bad.rc:3: expected POPUP, MENUITEM or END, found end of file"},
      {"empty pop-up", true,
       {{"bad.rc", "M MENU\nBEGIN\n  POPUP \"P\"\n  BEGIN\n  END\nEND\n"}}, "bad.rc:4: a menu needs at least one item"},
      {"string defined twice", true,
       {{"bad.rc", "STRINGTABLE\nBEGIN\n  101, \"a\"\n  101, \"b\"\nEND\n"}}, "bad.rc:4: string 101 defined twice (first at"},
      {"coordinate out of range", true,
       {{"bad.rc", "D DIALOG 0, 40000, 10, 10\nBEGIN\nEND\n"}}, "bad.rc:1: y 40000 is out of range"},
      {"missing comma in a control", true,
       {{"bad.rc", "D DIALOG 0, 0, 10, 10\nBEGIN\n  CONTROL \"Ok\", 1, \"button\" 0, 1, 2, 3, 4\nEND\n"}},
       "bad.rc:3: expected ',', found 0"},
      {"duplicate resource", true,
       {{"bad.rc", "d DIALOG 0, 0, 1, 1\nBEGIN\nEND\nD DIALOG 0, 0, 1, 1\nBEGIN\nEND\n"}}, "bad.rc:4: duplicate DIALOG D (first at"},
      {"PRELOAD", true, {{"bad.rc", "I ICON PRELOAD \"pic.icon\"\n"}}, "bad.rc:1: PRELOAD is not supported"},
      {"export without ordinal", false,
       {{"bad.def", "NAME T\nEXPORTS\n  ONEPROC\n  TWOPROC @2\n"}}, "bad.def:3: export ONEPROC needs an ordinal (@n)"},
      {"ordinal given twice", false,
       {{"bad.def", "NAME T\nEXPORTS\n  ONEPROC @1\n  TWOPROC @1\n"}}, "bad.def:4: ordinal @1 given twice (first for ONEPROC)"},
      {"unknown statement", false, {{"bad.def", "NAME T\n\nSEGMENTS\n"}}, "bad.def:3: expected a statement"},
      {"unterminated description", false, {{"bad.def", "NAME T\nDESCRIPTION 'A Windows\n"}}, "bad.def:2: unterminated string"},
      {"heap too large", false, {{"bad.def", "NAME T\nHEAPSIZE 70000\n"}}, "bad.def:2: the heap size 70000 is out of range"},
      {"no NAME", false, {{"bad.def", "; nothing\nHEAPSIZE 1024\n"}}, "bad.def:2: missing NAME statement"},

      // Input that once crashed the tools, or took minutes and gigabytes before its error.
      {"50,000 nested parentheses", true,
       {{"bad.rc", StringWithId(Repeat("(", 50000) + "1" + Repeat(")", 50000))}}, "bad.rc:3: expression nested too deeply"},
      {"100,000 leading ~", true, {{"bad.rc", StringWithId(Repeat("~", 100000) + "1")}}, "bad.rc:3: expression nested too deeply"},
      {"200,000 leading -", true, {{"bad.rc", StringWithId(Repeat("-", 200000) + "1")}}, "bad.rc:3: expression nested too deeply"},
      {"a chain of 100,000 macros", true,
       {{"bad.rc", "#define M0 1\n" + Lines(100000, [](size_t n) { return "#define M" + std::to_string(n + 1) + " M" + std::to_string(n) + "\n"; }) +
                       StringWithId("M100000")}},
       "bad.rc:100004: macros nested too deeply (more than 64 levels) in the expansion of M100000"},
      {"40 doubling macros", true,
       {{"bad.rc", "#define M0 1\n" + Lines(40, [](size_t n) {
                     return "#define M" + std::to_string(n + 1) + " M" + std::to_string(n) + " M" + std::to_string(n) + "\n";
                   }) + StringWithId("M40")}},
       "bad.rc:44: macro expansion too large"},
      {"doubling a long string", true,
       {{"bad.rc", "#define M0 \"" + std::string(10000, 'x') + "\"\n" + Lines(20, [](size_t n) {
                     return "#define M" + std::to_string(n + 1) + " M" + std::to_string(n) + " M" + std::to_string(n) + "\n";
                   }) + "D DIALOG 0, 0, 1, 1 CAPTION M20\nBEGIN\nEND\n"}},
       "bad.rc:22: macro expansion too large"},

      // What the image's format cannot hold, refused rather than cut to fit.
      {"a 70,000-character name", true,
       {{"bad.rc", std::string(70000, 'N') + " DIALOG 0, 0, 1, 1\nBEGIN\nEND\n"}},
       "bad.rc:1: resource name of 70000 characters is longer than 65535"},
      {"66,000 resources, refused at the 65,536th", true,
       {{"bad.rc", EmptyDialogs(66000)}},
       "bad.rc:65536: more than 65535 resources"},
      {"string blocks count as resources", true,
       {{"bad.rc", EmptyDialogs(65534) + "STRINGTABLE BEGIN 0 \"a\" 16 \"b\" END\n"}},
       "bad.rc:65535: more than 65535 resources"},

      // Files that are directories.
      {"an included directory", true, {{"bad.rc", "#include \"sub\"\n"}, {"sub/", ""}},
       "bad.rc:1: cannot open included file \"sub\": Is a directory"},
      {"an icon picture that is a directory", true, {{"bad.rc", "\nI ICON \"sub\"\n"}, {"sub/", ""}},
       "bad.rc:2: cannot open icon picture \"sub\": Is a directory"},
      {"a script that is a directory", true, {{"bad.rc/", ""}}, "tavrinel-rc: cannot open bad.rc: Is a directory"},
      {"a definition that is a directory", false, {{"bad.def/", ""}}, "tavrinel-defc: cannot open bad.def: Is a directory"},

      // Files that are no regular file, or larger than a tool reads.
      {"an included device", true, {{"bad.rc", "#include \"/dev/zero\"\n"}},
       "bad.rc:1: cannot open included file \"/dev/zero\": not a regular file"},
      {"an icon picture that is a device", true, {{"bad.rc", "\nI ICON \"/dev/null\"\n"}},
       "bad.rc:2: cannot open icon picture \"/dev/null\": not a regular file"},
      {"an included file past the bound", true,
       {{"bad.rc", "#include \"big.h\"\n"}, {"big.h", std::string(16 * 1024 * 1024 + 1, '\n')}},
       "bad.rc:1: cannot open included file \"big.h\": larger than 16777216 bytes"},

      // Segment attributes that contradict each other or are repeated, and a module name
      // too long for the meeting place.
      {"SINGLE and MULTIPLE", false, {{"bad.def", "NAME T\nDATA MOVEABLE\n  SINGLE MULTIPLE\n"}},
       "bad.def:3: DATA attributes SINGLE and MULTIPLE contradict each other"},
      {"MULTIPLE and NONE", false, {{"bad.def", "NAME T\nDATA MULTIPLE NONE\n"}},
       "bad.def:2: DATA attributes MULTIPLE and NONE contradict each other"},
      {"MOVEABLE and FIXED", false, {{"bad.def", "NAME T\nCODE MOVEABLE fixed\n"}},
       "bad.def:2: CODE attributes MOVEABLE and FIXED contradict each other"},
      {"PRELOAD and LOADONCALL", false, {{"bad.def", "NAME T\nDATA PRELOAD LOADONCALL\n"}},
       "bad.def:2: DATA attributes PRELOAD and LOADONCALL contradict each other"},
      {"a repeated attribute", false, {{"bad.def", "NAME T\nCODE DISCARDABLE MOVEABLE DISCARDABLE\n"}},
       "bad.def:2: CODE attribute DISCARDABLE given twice"},
      {"a repeated attribute in other case", false, {{"bad.def", "NAME T\nDATA MULTIPLE multiple\n"}},
       "bad.def:2: DATA attribute MULTIPLE given twice"},
      {"a 17-character name", false, {{"bad.def", "NAME ABCDEFGHIJKLMNOPQ\n"}},
       "bad.def:1: module name ABCDEFGHIJKLMNOPQ is too long: 17 characters as the meeting place spells it, at most 16"},
      {"a name that the place spells longer", false, {{"bad.def", "NAME MY_OWN_MODULE\n"}},
       "bad.def:1: module name MY_OWN_MODULE is too long: 17 characters as the meeting place spells it, at most 16"},
      {"a 300-character name", false, {{"bad.def", "NAME " + std::string(300, 'N') + "\n"}},
       longNameMessage.c_str()},

      // Export names that cannot name a procedure with C linkage, and what the record cannot hold.
      {"a keyword", false, {{"bad.def", "NAME T\nEXPORTS\n  int @1\n"}}, "bad.def:3: export name int is a C++ keyword"},
      {"an alternative operator", false, {{"bad.def", "NAME T\nEXPORTS\n  ONE @1\n  xor @2\n"}}, "bad.def:4: export name xor is a C++ keyword"},
      {"a reserved name", false, {{"bad.def", "NAME T\nEXPORTS\n  _Proc @1\n"}}, "bad.def:3: export name _Proc is reserved"},
      {"a double underscore", false, {{"bad.def", "NAME T\nEXPORTS\n  MY__PROC @1\n"}}, "bad.def:3: export name MY__PROC is reserved"},
      {"main", false, {{"bad.def", "NAME T\nEXPORTS\n  main @1\n"}}, "bad.def:3: export name main is the program's entry point"},
      {"not an identifier", false, {{"bad.def", "NAME T\nEXPORTS\n  A.B @1\n"}}, "bad.def:3: export name A.B is not a C identifier"},
      {"70,000 exports, refused at the 65,536th", false,
       {{"bad.def", "NAME T\nEXPORTS\n" + Lines(70000, [](size_t n) {
                      return "  P" + std::to_string(n) + " @" + std::to_string(n % 65535 + 1) + "\n";
                    })}},
       "bad.def:65538: more than 65535 exports"},
      {"NUL in the description", false, {{"bad.def", "NAME T\nDESCRIPTION 'A" + std::string(1, '\0') + "B'\n"}},
       "bad.def:2: NUL character in string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one test and so one directory. Without this, files of the case before would
    // be found by the tool and counted in the listing.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Write(c.files);
    // A failing run must take away an older output too, or a build could go on with a stale file.
    // This one is left out of the expected list below, so its survival fails the case.
    Write({{"out.cpp", "// an output from an earlier run\n"}});
    std::vector<std::string> inputs;
    // Brings the names to the form Files returns: "sub/" becomes "sub". The map already yields
    // them in sorted order.
    for (const auto& [name, content] : c.files) inputs.push_back(name.ends_with('/') ? name.substr(0, name.size() - 1) : name);

    ToolRun run = c.rc ? Tool(TAVRINEL_RC_TOOL, "-o out.cpp --image out.bin bad.rc") : Tool(TAVRINEL_DEFC_TOOL, "-o out.cpp bad.def");
    // Exactly 1 is asked for, not just any failure, so that a crash or a tool that could not be
    // started does not pass.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(Files(), inputs) << "no output, no temporary file";
  }
}

// Just inside the bounds: a name as long as its field holds, an expression as deep as
// allowed, a chain of as many macros as may nest.
TEST_F(ToolTest, InputAtTheBoundsCompiles) {
  const std::string name(65535, 'N');
  // M0 and the 63 lines after it make 64 macros, M0 to M63, each standing for the one before. M63
  // therefore uses all 64 levels and comes out as 7. The id wraps it in 256 parentheses.
  Write({{"edge.rc", "#define M0 7\n" + Lines(63, [](size_t n) {
                       return "#define M" + std::to_string(n + 1) + " M" + std::to_string(n) + "\n";
                     }) + name + " DIALOG 0, 0, 1, 1 BEGIN END\n" +
                       StringWithId(Repeat("(", 256) + "M63" + Repeat(")", 256))}});
  ToolRun run = Tool(TAVRINEL_RC_TOOL, "-o out.cpp --image out.bin edge.rc");
  ASSERT_EQ(run.status, 0) << run.err;

  std::ifstream in(dir_ / "out.bin", std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function instead of a vector.
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<std::vector<ResourceEntry>> table = ParseResourceTable(image);
  ASSERT_TRUE(table);
  const std::vector<ResourceEntry>& entries = *table;
  // The dialog with the long name, then the one string block.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, name);
  std::optional<StringBlock> slots = ParseStringBlock(entries[1].bytes);
  ASSERT_TRUE(slots);
  // Id 7 belongs to the block of ids 0 to 15, where it takes slot 7. Finding the text there shows
  // that the macros and the parentheses were evaluated, not merely accepted.
  EXPECT_EQ((*slots)[7], "x");
}

// A module name as long as the meeting place allows, and each attribute once with
// one of each group of alternatives.
TEST_F(ToolTest, DefinitionAtTheBoundsCompiles) {
  // The name has 14 characters but counts as 16, the most allowed, because an underscore counts as
  // three. The refused MY_OWN_MODULE shows the same sum: 13 characters with two underscores make
  // 17.
  Write({{"edge.def", "NAME ABCDEFGHIJKLm_\nCODE FIXED LOADONCALL DISCARDABLE\nDATA NONE PRELOAD MOVEABLE\n"}});
  ToolRun run = Tool(TAVRINEL_DEFC_TOOL, "-o out.cpp edge.def");
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream in(dir_ / "out.cpp");
  std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The record keeps the name as the definition writes it, lower-case m and underscore included,
  // not as the meeting place spells it.
  EXPECT_NE(record.find("\"ABCDEFGHIJKLm_\""), std::string::npos) << record;
}

// A script using what the program's own script does not: numbers for names, a second
// string block, conditionals, expressions, item options, separators, a class by name,
// memory options.
TEST_F(ToolTest, ScriptFeaturesCompileToTheDocumentedFormats) {
  Write({{"ids.h", "#ifndef IDS_H\n#define IDS_H\n#define FIRST 0x10\n#define SECOND (FIRST + 1)\n#endif\n"},
         {"pic.icon", "#.#.#.#.#.#.#.#.#\n.................\n"},
         {"good.rc", R"(
#include "ids.h"
#include "ids.h"   /* the guard keeps it from counting twice */
#ifdef FIRST
  #define SHOWN 1
#else
  #define SHOWN 0
#endif
5 ICON FIXED "pic.icon"
menu MENU
{
    POPUP "P", GRAYED
    {
        MENUITEM "A", FIRST, CHECKED
        MENUITEM SEPARATOR
        MENUITEM "B", SECOND INACTIVE MENUBARBREAK
    }
}
Box DIALOG LOADONCALL MOVEABLE -1, ~-2, 3 + 4, 2 - 3
STYLE DS_SYSMODAL | WS_POPUP
BEGIN
    CONTROL "say ""hi""\t", SHOWN, "MyClass", WS_CHILD | 0x7, 1, 2, 3, 4
    CONTROL "", -2, "EDIT", 0xFFFFFFFF, 0, 0, 0, 0
END
STRINGTABLE IMPURE MOVEABLE
BEGIN
    0 "zero"
    SECOND, "seventeen"
END
)"}});
  ToolRun run = Tool(TAVRINEL_RC_TOOL, "-o out.cpp --image out.bin good.rc");
  ASSERT_EQ(run.status, 0) << run.err;
  // A successful run adds its two outputs and leaves no temporary file beside them.
  EXPECT_EQ(Files(), (std::vector<std::string>{"good.rc", "ids.h", "out.bin", "out.cpp", "pic.icon"}));

  std::ifstream in(dir_ / "out.bin", std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<std::vector<ResourceEntry>> table = ParseResourceTable(image);
  ASSERT_TRUE(table);
  const std::vector<ResourceEntry>& entries = *table;
  // Icon, menu, dialog and two string blocks, in the script's order. The one STRINGTABLE gives two
  // entries because ids 0 and 17 fall into different blocks of 16.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].number, 5);
  EXPECT_EQ(entries[0].options, 0);  // FIXED alone: none of the options
  // The script writes "menu" and "Box"; names are stored in upper case.
  EXPECT_EQ(entries[1].name, "MENU");
  EXPECT_EQ(entries[1].options, 0x1030);  // the default
  EXPECT_EQ(entries[2].name, "BOX");
  EXPECT_EQ(entries[2].options, kResourceMoveable);
  EXPECT_EQ(entries[3].number, 1);  // ids 0 to 15
  EXPECT_EQ(entries[4].number, 2);  // ids 16 to 31
  EXPECT_EQ(entries[3].options, kResourceMoveable);

  std::optional<IconImage> read = ParseIcon(entries[0].bytes);
  ASSERT_TRUE(read);
  const IconImage& icon = *read;
  // Numbers are stored low byte first: 11 00 is the width of 17 pixels, 02 00 the height of 2, and
  // 04 00 the bytes in a row, since 17 bits need 3 bytes and are padded to 4.
  EXPECT_EQ(restest::ToVector(entries[0].bytes.subspan(0, 8)), restest::Hex("11 00 02 00 01 01 04 00"));
  // A '#' is a 0 bit and a '.' a 1 bit, the leftmost pixel in the highest bit. The first row
  // alternates from '#', giving 55 55, and its 17th pixel is again 0. The second row is 17 ones:
  // ff ff, then 80 for the last pixel, then padding.
  EXPECT_EQ(restest::ToVector(entries[0].bytes.subspan(16, 8)), restest::Hex("55 55 00 00  ff ff 80 00"));  // XOR rows
  // The parsed mask holds one element for each pixel, unlike the packed rows above.
  EXPECT_EQ(icon.xorMask[0], 0);
  EXPECT_EQ(icon.xorMask[1], 1);

  // Each item is a flag byte, an id of two bytes that a pop-up lacks, and a text ended by NUL.
  // 0x80 marks the last item of its level, so 91 is last, pop-up (0x10) and grayed (0x01), and a2
  // is last, menu-bar break (0x20) and inactive (0x02). The checked item has 08 and id 0x10. A
  // separator is all zeros: no flags, id 0, empty text.
  EXPECT_EQ(restest::ToVector(entries[1].bytes),
            restest::Hex("91 50 00  08 10 00 41 00  00 00 00 00  a2 11 00 42 00"));

  std::optional<DialogTemplate> boxRead = ParseDialogTemplate(entries[2].bytes);
  ASSERT_TRUE(boxRead);
  const DialogTemplate& box = *boxRead;
  // WS_POPUP is the top bit and DS_SYSMODAL is 2.
  EXPECT_EQ(box.style, 0x80000002u);
  // The script's expressions worked out: -1, ~-2 = 1, 3 + 4 = 7 and 2 - 3 = -1. Negative values
  // must survive as signed 16-bit numbers.
  EXPECT_EQ((std::array{box.x, box.y, box.cx, box.cy}), (std::array<int16_t, 4>{-1, 1, 7, -1}));
  ASSERT_EQ(box.items.size(), 2u);
  // A doubled quote inside a string stands for one quote, and \t becomes a tab.
  EXPECT_EQ(box.items[0].text, "say \"hi\"\t");
  // The id is SHOWN, which is 1 only if the #ifdef branch was taken and the #else branch skipped.
  EXPECT_EQ(box.items[0].id, 1);
  // A class the compiler has no code for keeps its name, with code 0. "EDIT" below is turned into
  // its code instead.
  EXPECT_EQ(box.items[0].classCode, 0);
  EXPECT_EQ(box.items[0].className, "MyClass");
  EXPECT_EQ(box.items[0].style, 0x40000007u);
  EXPECT_EQ(box.items[1].classCode, kClassEdit);
  // The id -2 is kept in 16 bits: 0x10000 - 2 = 0xFFFE.
  EXPECT_EQ(box.items[1].id, 0xFFFE);
  // A style uses all 32 bits, so the largest value must pass without being refused or cut.
  EXPECT_EQ(box.items[1].style, 0xFFFFFFFFu);

  std::optional<StringBlock> slots = ParseStringBlock(entries[3].bytes);
  ASSERT_TRUE(slots);
  EXPECT_EQ((*slots)[0], "zero");
  // Assigns the second block to slots and then tests the result, so the line below reads the new
  // block and not the first one.
  ASSERT_TRUE(slots = ParseStringBlock(entries[4].bytes));
  // Id 17 is slot 17 - 16 = 1 of the second block.
  EXPECT_EQ((*slots)[1], "seventeen");
}

}  // namespace
