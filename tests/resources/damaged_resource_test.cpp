// Damaged resources and resource tables are refused, and never read out of bounds.
//
// Each damaged copy lives in a buffer of exactly its own size, so that a read past its
// end shows up under AddressSanitizer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/kernel/resource.h"
#include "tests/resources/resource_test_util.h"
#include "platform/winsys.h"

using namespace kernel;
using restest::Hex;
using restest::ToVector;

namespace {

using Reader = std::function<bool(std::span<const uint8_t>)>;

// These five adapters reduce each parser's optional result to accepted or refused, so that parsers
// with different result types fit the one Reader signature.
bool ReadMenu(std::span<const uint8_t> b) { return ParseMenuTemplate(b).has_value(); }
bool ReadDialog(std::span<const uint8_t> b) { return ParseDialogTemplate(b).has_value(); }
bool ReadStrings(std::span<const uint8_t> b) { return ParseStringBlock(b).has_value(); }
bool ReadIcon(std::span<const uint8_t> b) { return ParseIcon(b).has_value(); }
bool ReadTable(std::span<const uint8_t> b) { return ParseResourceTable(b).has_value(); }

std::vector<uint8_t> Embedded(ResourceType type, const char* name) {
  // The image is shared by the whole process and other tests replace it, so the built-in one is
  // put back before the lookup; the caller gets its own copy to damage.
  RestoreResourceImage();
  return ToVector(FindResource(type, name));
}

struct Format {
  // Serves as the trace label and also singles out "resource table" in the trailing-byte check, so
  // the two spellings must agree.
  const char* name;
  Reader read;
  std::vector<uint8_t> intact;
};

std::vector<Format> Formats() {
  // String block 7 holds the strings numbered 96 to 111, sixteen to a block: (7 - 1) * 16 = 96.
  return {
      {"menu", ReadMenu, Embedded(ResourceType::Menu, "TAVRINEL")},
      {"AboutBox", ReadDialog, Embedded(ResourceType::Dialog, "ABOUTBOX")},
      {"UnitsBox", ReadDialog, Embedded(ResourceType::Dialog, "UNITSBOX")},
      {"string block", ReadStrings, Embedded(ResourceType::String, MAKEINTRESOURCE(7))},
      {"icon", ReadIcon, Embedded(ResourceType::Icon, "TAVRINEL")},
      {"resource table", ReadTable, restest::ToVector(restest::EmbeddedImage())},
  };
}

TEST(DamagedResourceTest, EveryTruncationAndAnyTrailingByteIsRefused) {
  for (const Format& f : Formats()) {
    SCOPED_TRACE(f.name);
    // The undamaged bytes must be accepted first, or the refusals below would prove nothing about
    // the damage.
    ASSERT_TRUE(f.read(f.intact));
    // Starts at 0, so empty input is covered too, and stops one byte short of the intact size.
    for (size_t length = 0; length < f.intact.size(); ++length) {
      std::vector<uint8_t> cut(f.intact.begin(), f.intact.begin() + static_cast<std::ptrdiff_t>(length));
      ASSERT_FALSE(f.read(cut)) << "cut to " << length << " bytes";
    }
    if (std::string(f.name) != "resource table") {  // an image may carry bytes no entry uses
      std::vector<uint8_t> longer = f.intact;
      longer.push_back(0);
      EXPECT_FALSE(f.read(longer)) << "a byte left over";
    }
  }
}

// A damaged copy of `intact`: the bytes from `at` on replaced by `with`.
std::vector<uint8_t> Patched(std::vector<uint8_t> intact, size_t at, const std::vector<uint8_t>& with) {
  // Overwrites in place and never grows the copy, so `at` plus the size of `with` must not exceed
  // the size of `intact`.
  std::copy(with.begin(), with.end(), intact.begin() + static_cast<std::ptrdiff_t>(at));
  return intact;
}

TEST(DamagedResourceTest, CountsLengthsAndCodesThatDoNotFitAreRefused) {
  const std::vector<uint8_t> about = Embedded(ResourceType::Dialog, "ABOUTBOX");
  const std::vector<uint8_t> strings = Embedded(ResourceType::String, MAKEINTRESOURCE(7));
  const std::vector<uint8_t> icon = Embedded(ResourceType::Icon, "TAVRINEL");
  std::vector<uint8_t> deepMenu;
  // Each pop-up is three bytes: flags, "P" and its zero. Each is marked as the last of its level,
  // so the single item appended after the loop ends all the levels at once.
  for (int i = 0; i < kMaxMenuDepth; ++i) deepMenu.insert(deepMenu.end(), {kMenuPopup | kMenuEnd, 'P', 0});
  deepMenu.insert(deepMenu.end(), {kMenuEnd, 1, 0, 'x', 0});

  struct Case {
    const char* what;
    Reader read;
    std::vector<uint8_t> bytes;
  };
  // The offsets fall on single fields. In the dialog, byte 4 is the control count, the fifth byte
  // from the end is the last control's class and the final byte its creation data length. In the
  // icon, width is at 0, height at 2, planes at 4, bits a pixel at 5 and bytes a row at 6; 7 bytes
  // a row is odd, so not a multiple of 16 bits.
  const Case cases[] = {
      {"menu: a pop-up whose items never end", ReadMenu, Hex("10 41 00  00 01 00 42 00")},
      {"menu: text without its zero", ReadMenu, Hex("80 01 00 41 42")},
      {"menu: empty", ReadMenu, {}},
      {"menu: pop-ups nested too deeply", ReadMenu, deepMenu},
      {"dialog: a control count past the end", ReadDialog, Patched(about, 4, {6})},
      {"dialog: creation data past the end", ReadDialog, Patched(about, about.size() - 1, {5})},
      {"dialog: an unknown class code", ReadDialog, Patched(about, about.size() - 5, {0x85})},
      {"dialog: an empty class name", ReadDialog, Patched(about, about.size() - 5, {0x00})},
      {"strings: a length past the end", ReadStrings, Patched(strings, 0, {0xFF})},
      {"strings: fifteen slots only", ReadStrings, Hex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")},
      {"icon: zero width", ReadIcon, Patched(icon, 0, {0, 0})},
      {"icon: two planes", ReadIcon, Patched(icon, 4, {2})},
      {"icon: four bits a pixel", ReadIcon, Patched(icon, 5, {4})},
      {"icon: rows not padded to 16 bits", ReadIcon, Patched(icon, 6, {7, 0})},
      {"icon: a taller header than its masks", ReadIcon, Patched(icon, 2, {65, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.read(c.bytes));
  }
  // Dropping the first three bytes removes the outermost pop-up, leaving kMaxMenuDepth - 1 of
  // them, which pins the limit from the accepted side.
  std::vector<uint8_t> sevenDeep(deepMenu.begin() + 3, deepMenu.end());
  EXPECT_TRUE(ReadMenu(sevenDeep)) << "one level less is accepted";
}

TEST(DamagedResourceTest, DamagedTablesAreRefusedAndHoldNothing) {
  const std::vector<uint8_t> menu = Embedded(ResourceType::Menu, "TAVRINEL");
  const std::vector<uint8_t> good = restest::MakeImage({{ResourceType::Menu, 0, "M", 0x1030, menu},
                                                        {ResourceType::String, 7, "", 0x1030, Hex("00")}});
  // The baseline has to parse, so that each refusal below comes from its patch alone.
  ASSERT_TRUE(ReadTable(good));
  // Entry 0 starts at offset 6, entry 1 at 26; within an entry: +2 number, +6 name
  // length, +8 name offset, +12 data offset, +16 data size.
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
  };
  // Two entries of 20 bytes follow the 6-byte header, so the name "M" lies at 6 + 2 * 20 = 46. In
  // the wrapping case 0xFFFFFFFF + 0x10 is 0x0F in 32 bits, which a plain check of the sum against
  // the image size would let through. The last case points entry 1 at the valid "M", so only
  // having both a number and a name is wrong.
  const Case cases[] = {
      {"another signature", Patched(good, 0, {'T', 'V', 'R', 'X'})},
      {"more entries than the table holds", Patched(good, 4, {0x40, 0})},
      {"data past the end", Patched(good, 6 + 16, {0xFF, 0, 0, 0})},
      {"data offset past the end", Patched(good, 6 + 12, {0xFF, 0xFF, 0, 0})},
      {"data offset and size that wrap around", Patched(good, 6 + 12, {0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0, 0, 0})},
      {"name past the end", Patched(good, 6 + 6, {0xFF, 0})},
      {"name offset past the end", Patched(good, 6 + 8, {0xFF, 0xFF, 0, 0})},
      {"a lower-case name", Patched(good, 46, {'m'})},
      {"a name with a blank", Patched(good, 46, {' '})},
      {"a named entry with an empty name", Patched(good, 6 + 6, {0, 0})},
      {"a numbered entry with a name", Patched(good, 26 + 6, {1, 0, 46, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ReadTable(c.image));
    SetResourceImageForTesting(c.image);
    // The menu is looked up even where only entry 1 is damaged: one bad entry makes the whole
    // table count as empty.
    EXPECT_TRUE(FindResource(ResourceType::Menu, "M").empty());
    // Starts non-empty, so that the check below shows a failed load clears the buffer and does not
    // merely leave it alone.
    char buffer[8] = "x";
    EXPECT_EQ(LoadString(0, 96, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
  }
  SetResourceImageForTesting(good);
  // Found by "m" though stored as "M": lookups ignore case, while the table itself may hold only
  // upper-case names.
  EXPECT_EQ(ToVector(FindResource(ResourceType::Menu, "m")), menu);
  RestoreResourceImage();
}

TEST(DamagedResourceTest, LoadStringAndLoadIconImageRefuseDamagedResources) {
  // Here the table is sound and the damage is inside the resources, so the lookup succeeds and the
  // loader has to refuse. The string claims 5 characters and has 2; the icon header gives 64 by 64
  // at 8 bytes a row, with no mask bytes after it.
  const std::vector<uint8_t> image =
      restest::MakeImage({{ResourceType::String, 7, "", 0x1030, Hex("05 41 42")},  // slot 96 runs past the end
                          {ResourceType::Icon, 0, "I", 0x1030, Hex("40 00 40 00 01 01 08 00")}});
  SetResourceImageForTesting(image);
  char buffer[8] = "x";
  EXPECT_EQ(LoadString(0, 96, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(LoadIconImage("I"));
  // An icon that does not exist gives the same false result as a damaged one.
  EXPECT_FALSE(LoadIconImage("absent"));
  // Puts the built-in image back for whatever runs next in this process.
  RestoreResourceImage();
}

}  // namespace
