// The program's compiled resources, byte for byte, and how they are found and read.
//
// The expected bytes are written out by hand from the resource tables (texts as ASCII,
// numbers little endian), not taken from the compiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/kernel/resource.h"
#include "tests/resources/resource_test_util.h"
#include "resources/ids.h"
#include "platform/winsys.h"

using namespace kernel;
using restest::Hex;
using restest::ToVector;

namespace {

// Menu items are stored flat: a flags byte, then a two-byte id for an ordinary item, then the text
// with its zero. A pop-up (flag 0x10) has no id, and its items follow it at once. The bit 0x80
// closes the level it stands on, so 109 ends "Colors" and "Units" ends the bar, while "Colors"
// itself lacks the bit because another bar item follows. 6c 00 is 0x006c, 108.
const std::vector<uint8_t> kMenuBytes = Hex(R"(
  10 43 6f 6c 6f 72 73 00                                      // POPUP "Colors"
  00 6c 00 42 6c 61 63 6b 20 6f 6e 20 57 68 69 74 65 00        //   108 "Black on White"
  80 6d 00 57 68 69 74 65 20 6f 6e 20 42 6c 61 63 6b 00        //   109 "White on Black", MF_END
  80 6f 00 55 6e 69 74 73 00                                   // 111 "Units", MF_END
)");

// The header is a four-byte style, a one-byte control count, four 16-bit coordinates and three
// texts, here empty and so one zero byte apiece. A control is four coordinates, a 16-bit id, a
// four-byte style, a class byte, its text and one byte for the creation data. The count must agree
// with the controls that follow, since nothing marks the end of the list.
const std::vector<uint8_t> kAboutBoxBytes = Hex(R"(
  00 00 40 80  05  14 00 14 00 90 00 4b 00  00 00 00           // 0x80400000, 5 controls, 20 20 144 75, no menu/class/caption
  25 00 05 00 44 00 08 00  ff ff  01 00 02 50  82              // 37 5 68 8, -1, 0x50020001, static
  54 61 76 72 69 6e 65 6c 3f 00  00                            //   "Tavrinel?", no creation data
  09 00 17 00 00 00 00 00  ff ff  03 00 00 50  82              // 9 23 0 0, -1, 0x50000003, static
  54 61 76 72 69 6e 65 6c 00  00                               //   "Tavrinel"
  00 00 0e 00 90 00 08 00  ff ff  01 00 02 50  82              // 0 14 144 8, -1, 0x50020001, static
  41 20 57 69 6e 64 6f 77 73 20 41 70 70 6c 69 63 61 74 69 6f 6e 00  00   // "A Windows Application"
  26 00 22 00 40 00 08 00  ff ff  01 00 02 50  82              // 38 34 64 8, -1, 0x50020001, static
  56 65 72 73 69 6f 6e 20 31 2e 30 30 00  00                   //   "Version 1.00"
  35 00 3b 00 20 00 0e 00  01 00  01 00 03 50  80              // 53 59 32 14, 1, 0x50030001, button
  4f 6b 00  00                                                 //   "Ok"
)");

const std::vector<uint8_t> kUnitsBoxBytes = Hex(R"(
  00 00 c0 80  05  14 00 14 00 64 00 5a 00  00 00              // 0x80C00000, 5 controls, 20 20 100 90, no menu/class
  54 61 76 72 69 6e 65 6c 20 55 6e 69 74 73 00                 // caption "Tavrinel Units"
  14 00 05 00 3c 00 0f 00  69 00  04 00 03 50  80              // 20 5 60 15, 105, 0x50030004, button
  50 69 78 65 6c 73 00  00                                     //   "Pixels"
  14 00 19 00 3c 00 0f 00  6a 00  04 00 00 50  80              // 20 25 60 15, 106, 0x50000004, button
  4d 69 6c 6c 69 6d 65 74 65 72 73 00  00                      //   "Millimeters"
  14 00 2d 00 3c 00 0f 00  6b 00  04 00 00 50  80              // 20 45 60 15, 107, 0x50000004, button
  49 6e 63 68 65 73 00  00                                     //   "Inches"
  0a 00 46 00 20 00 0f 00  01 00  04 00 02 50  80              // 10 70 32 15, 1, 0x50020004, button
  4f 6b 00  00                                                 //   "Ok"
  3a 00 46 00 20 00 0f 00  02 00  00 00 01 50  80              // 58 70 32 15, 2, 0x50010000, button
  43 61 6e 63 65 6c 00  00                                     //   "Cancel"
)");

// A block is sixteen slots, a length byte before characters that have no terminating zero. An
// empty slot still takes its zero byte, because a string's place in the block is what gives its
// id: block 7 starts at (7 - 1) * 16 = 96, so 101 is the sixth slot. The slots here add up to 5 +
// 7 + 4 = 16.
const std::vector<uint8_t> kStringBlock7Bytes = Hex(R"(
  00 00 00 00 00                                               // 96 to 100: empty
  08 54 61 76 72 69 6e 65 6c                                   // 101 "Tavrinel"
  08 41 62 6f 75 74 2e 2e 2e                                   // 102 "About..."
  17 54 61 76 72 69 6e 65 6c 20 69 73 20 74 68 65 20 57 69 6e 64 6f 77 3f   // 103 "Tavrinel is the Window?"
  12 25 2e 33 47 20 25 73 20 62 79 20 25 2e 33 47 20 25 73     // 104 "%.3G %s by %.3G %s"
  06 70 69 78 65 6c 73                                         // 105 "pixels"
  0b 6d 69 6c 6c 69 6d 65 74 65 72 73                          // 106 "millimeters"
  06 69 6e 63 68 65 73                                         // 107 "inches"
  00 00 00 00                                                  // 108 to 111: empty
)");

class ResourceImageTest : public ::testing::Test {
 protected:
  // The image and the resources read from it are state shared by the whole test program. Restoring
  // goes back to the embedded image with nothing loaded, which the test that counts loaded
  // resources depends on.
  void SetUp() override { RestoreResourceImage(); }
  // Tests that set an image of their own leave it in place when they end, or when an assertion
  // stops them early, so it is undone here.
  void TearDown() override { RestoreResourceImage(); }
};

TEST_F(ResourceImageTest, CompiledBytesMatchTheTables) {
  // Comparing whole vectors checks the length as well, so a stray byte at the end fails. A
  // resource that is not found gives an empty span and fails here too.
  EXPECT_EQ(ToVector(FindResource(ResourceType::Menu, "TAVRINEL")), kMenuBytes);
  EXPECT_EQ(ToVector(FindResource(ResourceType::Dialog, "ABOUTBOX")), kAboutBoxBytes);
  EXPECT_EQ(ToVector(FindResource(ResourceType::Dialog, "UNITSBOX")), kUnitsBoxBytes);
  // Strings are asked for by block, not by id: 101 / 16 + 1 = 7. MAKEINTRESOURCE puts that number
  // in place of the name pointer.
  EXPECT_EQ(ToVector(FindResource(ResourceType::String, MAKEINTRESOURCE(7))), kStringBlock7Bytes);
}

TEST_F(ResourceImageTest, TableHoldsFiveResourcesInOrderMoveablePureDiscardable) {
  std::optional<std::vector<ResourceEntry>> table = ParseResourceTable(restest::EmbeddedImage());
  ASSERT_TRUE(table);
  const std::vector<ResourceEntry>& entries = *table;
  struct Expected {
    ResourceType type;
    uint16_t number;
    const char* name;
  };
  const Expected expected[] = {{ResourceType::Icon, 0, "TAVRINEL"},
                               {ResourceType::Menu, 0, "TAVRINEL"},
                               {ResourceType::Dialog, 0, "ABOUTBOX"},
                               {ResourceType::Dialog, 0, "UNITSBOX"},
                               {ResourceType::String, 7, ""}};
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].type, static_cast<uint16_t>(expected[i].type));
    EXPECT_EQ(entries[i].number, expected[i].number);
    EXPECT_EQ(entries[i].name, expected[i].name);
    EXPECT_EQ(entries[i].options, 0x1030);  // moveable 0x10, pure 0x20, discardable 0x1000; never preload 0x40
  }
}

TEST_F(ResourceImageTest, NamesAreFoundWithoutRegardToCaseNumbersByValue) {
  struct Case {
    ResourceType type;
    const char* name;
    bool found;
  };
  // A match needs the same type and the full name apart from case: a prefix, a longer name, the
  // empty name and a trailing space all miss.
  const Case cases[] = {
      {ResourceType::Dialog, "AboutBox", true},  {ResourceType::Dialog, "aboutbox", true},
      {ResourceType::Dialog, "UnitsBox", true},  {ResourceType::Icon, "Tavrinel", true},
      {ResourceType::Menu, "Tavrinel", true},    {ResourceType::Dialog, "Tavrinel", false},  // wrong type
      {ResourceType::Dialog, "About", false},    {ResourceType::Dialog, "AboutBoxes", false},
      {ResourceType::Dialog, "", false},         {ResourceType::Menu, "TAVRINEL ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!FindResource(c.type, c.name).empty(), c.found);
  }
  EXPECT_EQ(FindResource(ResourceType::Dialog, "AboutBox").data(), FindResource(ResourceType::Dialog, "ABOUTBOX").data());
  EXPECT_FALSE(FindResource(ResourceType::String, MAKEINTRESOURCE(7)).empty());
  EXPECT_TRUE(FindResource(ResourceType::String, MAKEINTRESOURCE(6)).empty());
  // Number 7 exists, but as a string block; numbers are looked up within their type.
  EXPECT_TRUE(FindResource(ResourceType::Dialog, MAKEINTRESOURCE(7)).empty());
  EXPECT_TRUE(FindResource(ResourceType::String, nullptr).empty());
}

TEST_F(ResourceImageTest, ReadWhenFirstAskedForAndKeptAsTheOptionsAllow) {
  EXPECT_EQ(LoadedResourceCount(), 0u);
  auto first = FindResource(ResourceType::Menu, "Tavrinel");
  EXPECT_EQ(LoadedResourceCount(), 1u);
  EXPECT_EQ(FindResource(ResourceType::Menu, "Tavrinel").data(), first.data());  // the kept copy
  EXPECT_EQ(LoadedResourceCount(), 1u);
  DiscardResources();  // discardable: gone, read again on the next request
  EXPECT_EQ(LoadedResourceCount(), 0u);
  // Fetched anew rather than through first, whose span belongs to the copy that was discarded.
  EXPECT_EQ(ToVector(FindResource(ResourceType::Menu, "Tavrinel")), kMenuBytes);

  // A resource that is not discardable stays once read.
  std::vector<uint8_t> image = restest::MakeImage({{ResourceType::Menu, 0, "FIXEDMENU", kResourceMoveable, kMenuBytes},
                                                   {ResourceType::Menu, 0, "DROPPED", 0x1030, kMenuBytes}});
  // Setting an image also drops what was loaded from the one before: the menu read just above
  // counted 1, and the count is 0 again. The two entries carry the same bytes and differ, names
  // apart, in their options, so the discardable bit 0x1000 decides which of them survives.
  SetResourceImageForTesting(image);
  EXPECT_EQ(LoadedResourceCount(), 0u);
  auto kept = FindResource(ResourceType::Menu, "FixedMenu");
  FindResource(ResourceType::Menu, "Dropped");
  EXPECT_EQ(LoadedResourceCount(), 2u);
  DiscardResources();
  EXPECT_EQ(LoadedResourceCount(), 1u);
  // An unchanged address means the resource was not dropped and read again, so a span to it
  // outlives a discard.
  EXPECT_EQ(FindResource(ResourceType::Menu, "FixedMenu").data(), kept.data());
}

TEST_F(ResourceImageTest, MenuTemplateReadsAsTheMenuBar) {
  std::optional<std::vector<MenuItemTemplate>> read = ParseMenuTemplate(FindResource(ResourceType::Menu, "Tavrinel"));
  ASSERT_TRUE(read);
  const std::vector<MenuItemTemplate>& bar = *read;
  ASSERT_EQ(bar.size(), 2u);
  EXPECT_EQ(bar[0].flags, kMenuPopup);
  EXPECT_EQ(bar[0].text, "Colors");
  ASSERT_EQ(bar[0].popup.size(), 2u);
  EXPECT_EQ(bar[0].popup[0].flags, 0);
  EXPECT_EQ(bar[0].popup[0].id, IDM_BLACK_ON_WHITE);
  EXPECT_EQ(bar[0].popup[0].text, "Black on White");
  EXPECT_EQ(bar[0].popup[1].flags, kMenuEnd);
  EXPECT_EQ(bar[0].popup[1].id, IDM_WHITE_ON_BLACK);
  EXPECT_EQ(bar[0].popup[1].text, "White on Black");
  EXPECT_EQ(bar[1].flags, kMenuEnd);
  EXPECT_EQ(bar[1].id, IDM_UNITS);
  EXPECT_EQ(bar[1].text, "Units");
  EXPECT_TRUE(bar[1].popup.empty());
}

TEST_F(ResourceImageTest, DialogTemplatesReadAsTheirLayouts) {
  struct Control {
    int16_t x, y, cx, cy;
    uint16_t id;
    uint32_t style;
    const char* className;
    const char* text;
  };
  struct Box {
    const char* name;
    uint32_t style;
    int16_t x, y, cx, cy;
    const char* caption;
    std::vector<Control> controls;
  };
  const Box boxes[] = {
      {"AboutBox", 0x80400000, 20, 20, 144, 75, "",
       {{37, 5, 68, 8, 0xFFFF, 0x50020001, "static", "Tavrinel?"},
        {9, 23, 0, 0, 0xFFFF, 0x50000003, "static", "Tavrinel"},
        {0, 14, 144, 8, 0xFFFF, 0x50020001, "static", "A Windows Application"},
        {38, 34, 64, 8, 0xFFFF, 0x50020001, "static", "Version 1.00"},
        {53, 59, 32, 14, IDOK, 0x50030001, "button", "Ok"}}},
      {"UnitsBox", 0x80C00000, 20, 20, 100, 90, "Tavrinel Units",
       {{20, 5, 60, 15, IDM_PIXELS, 0x50030004, "button", "Pixels"},
        {20, 25, 60, 15, IDM_MILLIMETERS, 0x50000004, "button", "Millimeters"},
        {20, 45, 60, 15, IDM_INCHES, 0x50000004, "button", "Inches"},
        {10, 70, 32, 15, IDOK, 0x50020004, "button", "Ok"},
        {58, 70, 32, 15, IDCANCEL, 0x50010000, "button", "Cancel"}}},
  };
  for (const Box& box : boxes) {
    SCOPED_TRACE(box.name);
    std::optional<DialogTemplate> read = ParseDialogTemplate(FindResource(ResourceType::Dialog, box.name));
    ASSERT_TRUE(read);
    const DialogTemplate& t = *read;
    EXPECT_EQ(t.style, box.style);
    // std::array takes its element type from its arguments, so the two sides compare only while
    // the template's coordinates are int16_t as well. The inner parentheses keep the commas in the
    // braces from splitting the macro's arguments.
    EXPECT_EQ((std::array{t.x, t.y, t.cx, t.cy}), (std::array{box.x, box.y, box.cx, box.cy}));
    EXPECT_EQ(t.menuName, "");
    EXPECT_EQ(t.className, "");
    EXPECT_EQ(t.caption, box.caption);
    ASSERT_EQ(t.items.size(), box.controls.size());
    for (size_t i = 0; i < t.items.size(); ++i) {
      const DialogItemTemplate& item = t.items[i];
      const Control& c = box.controls[i];
      SCOPED_TRACE(c.text);
      EXPECT_EQ((std::array{item.x, item.y, item.cx, item.cy}), (std::array{c.x, c.y, c.cx, c.cy}));
      EXPECT_EQ(item.id, c.id);
      EXPECT_EQ(item.style, c.style);
      // The bytes hold just the code, 80 or 82, and the reader supplies the matching class name.
      // Wrapping in std::string makes == compare the characters and not the pointers.
      EXPECT_EQ(item.classCode, std::string(c.className) == "button" ? kClassButton : kClassStatic);
      EXPECT_EQ(item.className, c.className);
      EXPECT_EQ(item.text, c.text);
    }
  }
}

// The icon: 64 by 64, opaque; a black border 4 pixels wide (5 along the top) around a
// white square; and the question mark's dot, 4 by 6, centred, apart from the stem.
TEST_F(ResourceImageTest, IconSizeBorderAndTheDotOfTheQuestionMark) {
  std::optional<IconImage> read = LoadIconImage("Tavrinel");
  ASSERT_TRUE(read);
  const IconImage& icon = *read;
  ASSERT_EQ(icon.width, 64);
  ASSERT_EQ(icon.height, 64);
  for (uint8_t a : icon.andMask) ASSERT_EQ(a, 0) << "every pixel is opaque";
  // The masks hold one element per pixel, row by row from the top, so (x, y) is at y * 64 + x; 0
  // is black.
  auto black = [&](int x, int y) { return icon.xorMask[static_cast<size_t>(y * 64 + x)] == 0; };

  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      bool border = y < 5 || y >= 60 || x < 4 || x >= 60;
      // The outermost ring of the white square. Testing it as white pins the border's width;
      // without it a thicker border would pass.
      bool insideEdge = !border && (y == 5 || y == 59 || x == 4 || x == 59);
      if (border) {
        EXPECT_TRUE(black(x, y)) << x << "," << y;
      } else if (insideEdge) {
        EXPECT_FALSE(black(x, y)) << x << "," << y;
      }
    }
  }

  // The dot: the black rows at the bottom of the white square, up to the first white row.
  auto rowIsWhite = [&](int y) {
    for (int x = 5; x < 59; ++x) {
      if (black(x, y)) return false;
    }
    return true;
  };
  // Row 59 is known to be white, so the search starts one row higher; the lower bound of 5 ends it
  // if the square holds no black at all.
  int bottom = 58;
  while (bottom > 5 && rowIsWhite(bottom)) --bottom;
  int top = bottom;
  while (top > 5 && !rowIsWhite(top - 1)) --top;
  int left = 64, right = -1, count = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = 5; x < 59; ++x) {
      if (black(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        ++count;
      }
    }
  }
  EXPECT_EQ(bottom - top + 1, 6) << "dot height";
  EXPECT_EQ(right - left + 1, 4) << "dot width";
  // 4 * 6 = 24, so no pixel within the dot's bounds is white.
  EXPECT_EQ(count, 24) << "the dot is solid";
  // Mirrored columns x and 63 - x add up to 63: a dot 4 wide must span 30 to 33.
  EXPECT_EQ(left + right, 63) << "the dot is centred";
  // Row top - 1 is the first white one above the dot. The scan climbs over white rows to the stem,
  // so gap ends at top - 2 or higher; it stays at top - 1 if there is no white row.
  int gap = top - 1;
  while (gap > 5 && rowIsWhite(gap)) --gap;
  EXPECT_LT(gap, top - 1) << "a gap separates the dot from the stem";
  for (int x = left; x <= right; ++x) EXPECT_TRUE(black(x, gap)) << "the stem stands above the dot";
}

TEST_F(ResourceImageTest, LoadStringLimitsCountTheTerminatingZero) {
  struct Case {
    WORD id;
    SHORT limit;
    const char* text;
  };
  // The limit is the buffer's size: limit 10 leaves 9 characters for "Tavrinel " and one byte for
  // the zero. A string that does not exist gives length 0 and an empty text. Id 65535 belongs to
  // block 4096, which the program does not have.
  const Case cases[] = {
      {IDS_APP_NAME, 10, "Tavrinel"},
      {IDS_ABOUT_ITEM, 10, "About..."},
      {IDS_TITLE, 30, "Tavrinel is the Window?"},
      {IDS_FORMAT, 20, "%.3G %s by %.3G %s"},
      {IDM_PIXELS, 20, "pixels"},
      {IDM_MILLIMETERS, 20, "millimeters"},
      {IDM_INCHES, 20, "inches"},
      {IDS_TITLE, 10, "Tavrinel "},  // cut to the limit less one
      {IDS_APP_NAME, 9, "Tavrinel"},  // just fits
      {IDS_APP_NAME, 8, "Tavrine"},
      {IDS_APP_NAME, 1, ""},
      {5, 20, ""},                   // no block for that id
      {65535, 20, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " limit " << c.limit);
    char buffer[64];
    // The fill makes a missing terminating zero and a write past the limit both visible.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(LoadString(0, c.id, buffer, c.limit), static_cast<SHORT>(std::strlen(c.text)));
    EXPECT_STREQ(buffer, c.text);
    for (size_t i = static_cast<size_t>(c.limit); i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 'x') << "wrote past the limit";
  }

  // Ids 96 to 111 share block 7; only 101 to 107 hold text.
  for (WORD id = 96; id <= 111; ++id) {
    // Starts as "x" so that an empty slot must write its zero: otherwise strlen would be 1 against
    // a length of 0.
    char buffer[32] = "x";
    SHORT length = LoadString(0, id, buffer, sizeof buffer);
    EXPECT_EQ(length > 0, id >= 101 && id <= 107) << id;
    EXPECT_EQ(length, static_cast<SHORT>(std::strlen(buffer))) << id;
  }

  for (SHORT limit : {0, -1}) {  // nothing written
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(LoadString(0, IDS_APP_NAME, buffer, limit), 0);
    EXPECT_EQ(buffer[0], 'x');
  }

  // The highest ids live in block 4096, a number that is still no pointer.
  const std::vector<uint8_t> lastBlock = Hex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  04 6c 61 73 74");
  // 65535 / 16 + 1 = 4096 and 65535 % 16 = 15: the last slot, hence the fifteen empty ones before
  // 04 "last".
  std::vector<uint8_t> image = restest::MakeImage({{ResourceType::String, 4096, "", 0x1030, lastBlock}});
  SetResourceImageForTesting(image);
  char buffer[8];
  EXPECT_EQ(LoadString(0, 65535, buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "last");
}

}  // namespace
