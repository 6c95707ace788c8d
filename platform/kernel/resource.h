// resource.h: the executable's resources: finding them, reading them, and the readers
// for the menu, dialog, string and icon formats.
//
// The resource compiler (platform/tools/rc.cpp) turns the resource script into one
// image, embedded in the executable as kResourceImage. All integers in it are little
// endian.
//
// The image and its table:
//
//   offset  size
//   0       4       signature "TVRS"
//   4       2       number of entries N
//   6       20*N    the entries, in the script's order:
//                     +0   2  type (ResourceType)
//                     +2   2  number: nonzero for a resource named by number (the string
//                             blocks); 0 for one named by a name
//                     +4   2  memory options (kResourceMoveable | kResourcePure | ...)
//                     +6   2  length of the name in characters; 0 for a numbered resource
//                     +8   4  offset of the name from the start of the image; 0 for a
//                             numbered resource. The name is stored in upper case, with
//                             no terminator; its characters are printable ASCII.
//                     +12  4  offset of the resource's bytes from the start of the image
//                     +16  4  number of the resource's bytes
//   then the names, then the resources' bytes.
//
// The resources, in the window system's version 2 formats:
//
//   Menu: a bare list of items, no header. A pop-up item is its option flags (one byte,
//   with kMenuPopup), its text (zero-terminated), then its own list of items. A command
//   item is its option flags (one byte), its id (2 bytes), its text (zero-terminated).
//   kMenuEnd in an item's flags marks the last item of its list.
//
//   Dialog template: style (4), control count (1), x, y, cx, cy (2 each, signed), menu
//   name, class name and caption (each zero-terminated), then per control: x, y, cx, cy
//   (2 each, signed), id (2), style (4), class (one byte 0x80 and up for a predefined
//   class, see DialogItemTemplate; otherwise a zero-terminated class name), text
//   (zero-terminated), and a one-byte count of creation data followed by that data.
//
//   String block: sixteen slots, for ids 16*(block-1) to 16*(block-1)+15; each slot is
//   a length byte followed by that many characters (length 0 for an id with no text).
//   The block for id n has the number n/16 + 1.
//
//   Icon: a header of 8 bytes:
//     +0  2  width in pixels        +4  1  planes (1)
//     +2  2  height in pixels       +5  1  bits per pixel (1)
//                                   +6  2  bytes per row: (width + 15) / 16 * 2
//   then the AND mask, then the XOR mask: height rows each, top row first, each row
//   padded to a multiple of 16 bits; the leftmost pixel is the most significant bit of a
//   row's first byte. A pixel is drawn as: AND 0 XOR 0 black, AND 0 XOR 1 white,
//   AND 1 XOR 0 the screen unchanged, AND 1 XOR 1 the screen inverted.
//
// Every reader checks the bytes it is given: a damaged resource (truncated, a count or
// length running past its end, a missing terminator, bytes left over) is refused, never
// read out of bounds. An image whose table is damaged holds no resources at all.
#ifndef TAVRINEL_PLATFORM_KERNEL_RESOURCE_H
#define TAVRINEL_PLATFORM_KERNEL_RESOURCE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kernel {

// The image written by the resource compiler (generated source, library `resources`).
extern const unsigned char kResourceImage[];
extern const unsigned kResourceImageSize;

enum class ResourceType : uint16_t { Icon = 3, Menu = 4, Dialog = 5, String = 6 };

// Memory options of a resource (table entry +4).
inline constexpr uint16_t kResourceMoveable = 0x0010;
inline constexpr uint16_t kResourcePure = 0x0020;
inline constexpr uint16_t kResourcePreload = 0x0040;
inline constexpr uint16_t kResourceDiscardable = 0x1000;

// Menu option flags as stored in a menu template.
inline constexpr uint8_t kMenuGrayed = 0x01;
inline constexpr uint8_t kMenuDisabled = 0x02;
inline constexpr uint8_t kMenuChecked = 0x08;
inline constexpr uint8_t kMenuPopup = 0x10;
inline constexpr uint8_t kMenuBarBreak = 0x20;
inline constexpr uint8_t kMenuBreak = 0x40;
inline constexpr uint8_t kMenuEnd = 0x80;

// Codes of the predefined control classes in a dialog template.
inline constexpr uint8_t kClassButton = 0x80;
inline constexpr uint8_t kClassEdit = 0x81;
inline constexpr uint8_t kClassStatic = 0x82;
inline constexpr uint8_t kClassListBox = 0x83;
inline constexpr uint8_t kClassScrollBar = 0x84;

// The name of a predefined class ("button", "edit", "static", "listbox", "scrollbar"),
// or nullptr for a code that names none.
constexpr const char* PredefinedClassName(uint8_t classCode) {
  switch (classCode) {
    case kClassButton: return "button";
    case kClassEdit: return "edit";
    case kClassStatic: return "static";
    case kClassListBox: return "listbox";
    case kClassScrollBar: return "scrollbar";
    default: return nullptr;
  }
}

// One entry of a resource table.
struct ResourceEntry {
  uint16_t type = 0;
  uint16_t number = 0;       // nonzero: named by this number
  std::string_view name;     // upper case; empty for a numbered resource
  uint16_t options = 0;      // memory options
  std::span<const uint8_t> bytes;
};

// Reads and checks a whole resource image: signature, table, names and that every
// name and resource lies inside the image. Nothing when damaged. The entries' views
// point into `image`.
std::optional<std::vector<ResourceEntry>> ParseResourceTable(std::span<const uint8_t> image);

// Finds a resource by type and by name, without regard to case ("AboutBox" finds
// "ABOUTBOX"), or by number when `nameOrId` is a MAKEINTRESOURCE value (a pointer
// whose value is below 65536). Returns its bytes, or an empty span when there is no
// such resource or the image is damaged.
//
// A resource is read out of the image when it is first asked for and then kept; the
// span stays valid until DiscardResources or another image is put in place. Callers
// read what they need at once and keep no span.
std::span<const uint8_t> FindResource(ResourceType type, const char* nameOrId);

// Frees the copies of the resources whose memory options allow it (discardable); the
// next request reads them again. Resources that are not discardable stay.
void DiscardResources();

// How many resources are currently read in (for tests and diagnostics).
size_t LoadedResourceCount();

// Points the lookup at another image, which the caller keeps alive; drops everything
// read so far. RestoreResourceImage goes back to the embedded image.
void SetResourceImageForTesting(std::span<const uint8_t> image);
void RestoreResourceImage();

// ---- readers ----------------------------------------------------------------------

struct MenuItemTemplate {
  uint8_t flags;                         // option flags as stored, kMenuEnd included
  uint16_t id;                           // 0 for a pop-up
  std::string text;
  std::vector<MenuItemTemplate> popup;   // a pop-up's items
};

// Reads a menu template into its top-level items. Nothing when damaged; a template
// nests pop-ups at most kMaxMenuDepth deep.
inline constexpr int kMaxMenuDepth = 8;
std::optional<std::vector<MenuItemTemplate>> ParseMenuTemplate(std::span<const uint8_t> bytes);

struct DialogItemTemplate {
  int16_t x, y, cx, cy;
  uint16_t id;
  uint32_t style;
  uint8_t classCode;       // kClassButton ... kClassScrollBar, or 0 for a class named by text
  std::string className;   // the class's name, for a predefined class as well ("button")
  std::string text;
};

struct DialogTemplate {
  uint32_t style;
  int16_t x, y, cx, cy;
  std::string menuName, className, caption;
  std::vector<DialogItemTemplate> items;
};

// Each reader below gives nothing when its bytes are damaged.
std::optional<DialogTemplate> ParseDialogTemplate(std::span<const uint8_t> bytes);

// A string block: slot i is the text of id 16*(block-1)+i, empty when it has none. The
// views point into the bytes read.
using StringBlock = std::array<std::string_view, 16>;
std::optional<StringBlock> ParseStringBlock(std::span<const uint8_t> bytes);

struct IconImage {
  int width = 0, height = 0;
  std::vector<uint8_t> andMask, xorMask;  // one byte per pixel, 0/1, row-major, top row first
};

std::optional<IconImage> ParseIcon(std::span<const uint8_t> bytes);

// Finds the icon resource `name` (a name or a MAKEINTRESOURCE value) and reads it.
std::optional<IconImage> LoadIconImage(const char* name);

}  // namespace kernel

#endif
