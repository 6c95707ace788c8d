// resource.cpp: resource lookup, the resource cache, LoadString and the readers of the
// resource formats (described in resource.h).
#include "platform/kernel/resource.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/winsys.h"

namespace kernel {
namespace {

// Reads little-endian values from a span; every read checks that the bytes are there,
// and once one fails the reader stays failed.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  bool AtEnd() const { return pos_ == bytes_.size(); }

  // After a failed read the readers return zero or an empty value and leave the position where it
  // is, so a caller may read several fields in a row and test ok() once before using them.
  uint8_t U8() {
    if (!Need(1)) return 0;
    return bytes_[pos_++];
  }
  uint16_t U16() {
    if (!Need(2)) return 0;
    uint16_t v = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() {
    // The halves are read in separate statements because the operands of one expression could be
    // evaluated in either order, which could swap them.
    uint32_t lo = U16();
    uint32_t hi = U16();
    return lo | (hi << 16);
  }
  // A zero-terminated text; fails when the terminator is missing.
  std::string ZString() {
    if (!ok_) return {};
    const uint8_t* begin = bytes_.data() + pos_;
    const uint8_t* end = bytes_.data() + bytes_.size();
    const uint8_t* zero = std::find(begin, end, uint8_t{0});
    if (zero == end) {
      ok_ = false;
      return {};
    }
    // The position moves past the terminator, but the text leaves it out: from "AB", 0, "C" the
    // result is "AB" and the next read starts at "C".
    pos_ += static_cast<size_t>(zero - begin) + 1;
    return std::string(reinterpret_cast<const char*>(begin), static_cast<size_t>(zero - begin));
  }
  std::span<const uint8_t> Bytes(size_t count) {
    if (!Need(count)) return {};
    auto out = bytes_.subspan(pos_, count);
    pos_ += count;
    return out;
  }

 private:
  bool Need(size_t count) {
    // The position never passes the end, so this subtraction cannot wrap, whereas adding a huge
    // count to the position could.
    if (!ok_ || bytes_.size() - pos_ < count) {
      ok_ = false;
      return false;
    }
    return true;
  }

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

constexpr uint8_t kSignature[4] = {'T', 'V', 'R', 'S'};
// Four signature bytes and a 16-bit count. An entry is four 16-bit and three 32-bit fields, 8 + 12
// = 20 bytes. Both sizes must change together with the reads in ParseResourceTable.
constexpr size_t kHeaderSize = 6;
constexpr size_t kEntrySize = 20;

// Lower case is refused in stored names, which is why SameName needs to fold only the requested
// name.
bool IsStoredNameChar(uint8_t c) { return c > 0x20 && c < 0x7F && !(c >= 'a' && c <= 'z'); }

char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(std::string_view stored, const char* requested) {
  size_t i = 0;
  for (; i < stored.size(); ++i) {
    // The terminator is tested first, so a requested name shorter than the stored one is never
    // read past its end.
    if (requested[i] == '\0' || ToUpperAscii(requested[i]) != stored[i]) return false;
  }
  return requested[i] == '\0';
}

// A MAKEINTRESOURCE value is a "pointer" below 65536.
std::optional<uint16_t> IntResource(const char* nameOrId) {
  auto value = reinterpret_cast<uintptr_t>(nameOrId);
  if (value < 0x10000) return static_cast<uint16_t>(value);
  return std::nullopt;
}

// The resources of the image in use, each with its copy once it has been read.
struct CachedResource {
  // The entry's name and bytes are views into the image, so the image must stay in place for as
  // long as the entry is listed.
  ResourceEntry entry;
  bool loaded = false;
  std::vector<uint8_t> copy;
};

struct ResourceState {
  std::mutex mutex;
  bool testImage = false;
  std::span<const uint8_t> image;
  bool opened = false;
  std::vector<CachedResource> resources;  // empty when the image is damaged
};

ResourceState resourceState;  // also read on the listener thread, under its mutex

ResourceState& State() { return resourceState; }

// The caller holds the mutex. Parsing waits for the first lookup after start or after a reset.
void OpenLocked(ResourceState& state) {
  if (state.opened) return;
  // Set before parsing, so that a damaged image is parsed once and then simply has no resources,
  // instead of being tried again at every lookup.
  state.opened = true;
  if (!state.testImage) state.image = std::span<const uint8_t>(kResourceImage, kResourceImageSize);
  state.resources.clear();
  std::optional<std::vector<ResourceEntry>> entries = ParseResourceTable(state.image);
  if (!entries) return;
  for (const ResourceEntry& e : *entries) state.resources.push_back(CachedResource{e, false, {}});
}

// The caller holds the mutex. Clearing the list also frees the copies, so spans that FindResource
// returned earlier must no longer be used.
void ResetLocked(ResourceState& state, bool testImage, std::span<const uint8_t> image) {
  state.testImage = testImage;
  state.image = image;
  state.opened = false;
  state.resources.clear();
}

}  // namespace

std::optional<std::vector<ResourceEntry>> ParseResourceTable(std::span<const uint8_t> image) {
  std::vector<ResourceEntry> entries;
  ByteReader header(image);
  std::span<const uint8_t> signature = header.Bytes(4);
  uint16_t count = header.U16();
  // ok() has to be tested first: a short image gives an empty signature span, and comparing an
  // empty range succeeds.
  if (!header.ok() || !std::equal(signature.begin(), signature.end(), kSignature)) return std::nullopt;
  // Six bytes have been read by now, so the subtraction cannot wrap. An image of 46 bytes has room
  // for (46 - 6) / 20 = 2 entries, and a count of 3 is refused.
  if ((image.size() - kHeaderSize) / kEntrySize < count) return std::nullopt;

  ByteReader table(image.subspan(kHeaderSize, count * kEntrySize));
  for (uint16_t i = 0; i < count; ++i) {
    ResourceEntry e;
    e.type = table.U16();
    e.number = table.U16();
    e.options = table.U16();
    uint16_t nameLength = table.U16();
    uint32_t nameOffset = table.U32();
    uint32_t dataOffset = table.U32();
    uint32_t dataSize = table.U32();
    // A nonzero number identifies the entry and excludes a name; number zero means that it goes by
    // name and must have one. One bad entry rejects the whole table.
    if (e.number != 0) {
      if (nameLength != 0 || nameOffset != 0) return std::nullopt;
    } else {
      if (nameLength == 0 || nameOffset > image.size() || image.size() - nameOffset < nameLength) return std::nullopt;
      auto name = image.subspan(nameOffset, nameLength);
      if (!std::all_of(name.begin(), name.end(), IsStoredNameChar)) return std::nullopt;
      e.name = std::string_view(reinterpret_cast<const char*>(name.data()), name.size());
    }
    // The offset is compared with the size before it is subtracted, so the room left cannot wrap
    // round to a huge value.
    if (dataOffset > image.size() || image.size() - dataOffset < dataSize) return std::nullopt;
    e.bytes = image.subspan(dataOffset, dataSize);
    entries.push_back(e);
  }
  if (!table.ok()) return std::nullopt;
  return entries;
}

std::span<const uint8_t> FindResource(ResourceType type, const char* nameOrId) {
  ResourceState& state = State();
  std::lock_guard lock(state.mutex);
  OpenLocked(state);
  std::optional<uint16_t> number = IntResource(nameOrId);
  // The first match in table order wins if an identifier occurs twice.
  for (CachedResource& r : state.resources) {
    if (r.entry.type != static_cast<uint16_t>(type)) continue;
    bool match = number ? (r.entry.number != 0 && r.entry.number == *number)
                        : (r.entry.number == 0 && SameName(r.entry.name, nameOrId));
    if (!match) continue;
    // The flag, not an empty copy, tells whether the resource was read, since a resource may have
    // no bytes. To the caller such a resource looks the same as one not found.
    if (!r.loaded) {
      r.copy.assign(r.entry.bytes.begin(), r.entry.bytes.end());
      r.loaded = true;
    }
    // The span points into the cached copy and outlives the lock. It holds until DiscardResources
    // frees that copy or the image is reset.
    return r.copy;
  }
  return {};
}

void DiscardResources() {
  ResourceState& state = State();
  std::lock_guard lock(state.mutex);
  for (CachedResource& r : state.resources) {
    if (r.loaded && (r.entry.options & kResourceDiscardable)) {
      r.loaded = false;
      // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
      std::vector<uint8_t>().swap(r.copy);
    }
  }
}

size_t LoadedResourceCount() {
  ResourceState& state = State();
  std::lock_guard lock(state.mutex);
  return static_cast<size_t>(std::count_if(state.resources.begin(), state.resources.end(),
                                           [](const CachedResource& r) { return r.loaded; }));
}

void SetResourceImageForTesting(std::span<const uint8_t> image) {
  ResourceState& state = State();
  std::lock_guard lock(state.mutex);
  // The bytes are not copied, so the caller keeps them alive until the image is replaced or
  // restored.
  ResetLocked(state, true, image);
}

void RestoreResourceImage() {
  ResourceState& state = State();
  std::lock_guard lock(state.mutex);
  ResetLocked(state, false, {});
}

// ---- menus ------------------------------------------------------------------------

namespace {

// Reads one list up to and including the item marked as its end. A popup carries no id; its own
// list follows its text directly, before the next sibling. The depth limit keeps nested input from
// exhausting the stack.
bool ParseMenuItems(ByteReader& in, int depth, std::vector<MenuItemTemplate>& items) {
  if (depth > kMaxMenuDepth) return false;
  for (;;) {
    MenuItemTemplate item{};
    item.flags = in.U8();
    if (item.flags & kMenuPopup) {
      item.text = in.ZString();
      if (!in.ok() || !ParseMenuItems(in, depth + 1, item.popup)) return false;
    } else {
      item.id = in.U16();
      item.text = in.ZString();
    }
    // Without this test the loop would not end on truncated input, because a failed reader keeps
    // giving zero flags, which carry no end mark.
    if (!in.ok()) return false;
    bool last = (item.flags & kMenuEnd) != 0;
    items.push_back(std::move(item));
    if (last) return true;
  }
}

}  // namespace

std::optional<std::vector<MenuItemTemplate>> ParseMenuTemplate(std::span<const uint8_t> bytes) {
  std::vector<MenuItemTemplate> items;
  ByteReader in(bytes);
  // The top level counts as depth 1. Bytes left over after its last item make the template
  // invalid.
  if (!ParseMenuItems(in, 1, items) || !in.AtEnd()) return std::nullopt;
  return items;
}

// ---- dialogs ----------------------------------------------------------------------

std::optional<DialogTemplate> ParseDialogTemplate(std::span<const uint8_t> bytes) {
  DialogTemplate out{};
  ByteReader in(bytes);
  out.style = in.U32();
  uint8_t count = in.U8();
  out.x = in.I16();
  out.y = in.I16();
  out.cx = in.I16();
  out.cy = in.I16();
  out.menuName = in.ZString();
  out.className = in.ZString();
  out.caption = in.ZString();
  for (int i = 0; i < count && in.ok(); ++i) {
    DialogItemTemplate item{};
    item.x = in.I16();
    item.y = in.I16();
    item.cx = in.I16();
    item.cy = in.I16();
    item.id = in.U16();
    item.style = in.U32();
    uint8_t first = in.U8();
    if (!in.ok()) return std::nullopt;
    // With the high bit set the byte is a class code; otherwise it is already the first letter of
    // the class name. For "Edit", first is 'E' and ZString then supplies "dit".
    if (first & 0x80) {
      const char* name = PredefinedClassName(first);
      if (name == nullptr) return std::nullopt;
      item.classCode = first;
      item.className = name;
    } else {
      if (first == 0) return std::nullopt;  // a class name cannot be empty
      item.classCode = 0;
      // Built in two steps: gcc 12 warns falsely (-Wrestrict) about `string + string` here.
      item.className.assign(1, static_cast<char>(first));
      item.className += in.ZString();
    }
    item.text = in.ZString();
    uint8_t extra = in.U8();
    // The bytes must still be passed over, or the next item would be read from the middle of them.
    in.Bytes(extra);  // creation data: not used by any control here
    if (!in.ok()) return std::nullopt;
    out.items.push_back(std::move(item));
  }
  if (!in.ok() || !in.AtEnd()) return std::nullopt;
  return out;
}

// ---- strings ----------------------------------------------------------------------

std::optional<StringBlock> ParseStringBlock(std::span<const uint8_t> bytes) {
  StringBlock slots;
  ByteReader in(bytes);
  for (std::string_view& slot : slots) {
    uint8_t length = in.U8();
    std::span<const uint8_t> text = in.Bytes(length);
    if (!in.ok()) return std::nullopt;
    // The slots are views into the given bytes, not copies, and last only as long as those do. A
    // zero length gives an empty string.
    slot = std::string_view(reinterpret_cast<const char*>(text.data()), text.size());
  }
  if (!in.AtEnd()) return std::nullopt;
  return slots;
}

// ---- icons ------------------------------------------------------------------------

std::optional<IconImage> ParseIcon(std::span<const uint8_t> bytes) {
  IconImage out;
  ByteReader in(bytes);
  uint16_t width = in.U16();
  uint16_t height = in.U16();
  uint8_t planes = in.U8();
  uint8_t bitsPerPixel = in.U8();
  uint16_t bytesPerRow = in.U16();
  if (!in.ok() || width == 0 || height == 0 || planes != 1 || bitsPerPixel != 1) return std::nullopt;
  // Rows are padded to whole 16-bit words: a width of 32 needs 47 / 16 * 2 = 4 bytes, a width of
  // 33 needs 48 / 16 * 2 = 6.
  if (bytesPerRow != (width + 15) / 16 * 2) return std::nullopt;
  size_t maskSize = size_t{height} * bytesPerRow;
  std::span<const uint8_t> andBits = in.Bytes(maskSize);
  std::span<const uint8_t> xorBits = in.Bytes(maskSize);
  if (!in.ok() || !in.AtEnd()) return std::nullopt;

  auto unpack = [&](std::span<const uint8_t> bits, std::vector<uint8_t>& mask) {
    // One byte per pixel. The multiplication is done in size_t because two 16-bit sizes can exceed
    // an int.
    mask.resize(size_t{width} * height);
    for (size_t y = 0; y < height; ++y) {
      for (size_t x = 0; x < width; ++x) {
        // The leftmost pixel is the highest bit: x = 10 is in byte 1 of the row, shifted down by 7
        // - 2 = 5.
        mask[y * width + x] = (bits[y * bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
      }
    }
  };
  out.width = width;
  out.height = height;
  unpack(andBits, out.andMask);
  unpack(xorBits, out.xorMask);
  return out;
}

// A missing icon comes back as an empty span, on which ParseIcon fails at the header, so it too
// gives no image.
std::optional<IconImage> LoadIconImage(const char* name) { return ParseIcon(FindResource(ResourceType::Icon, name)); }

}  // namespace kernel

// ---- LoadString -------------------------------------------------------------------

// Every instance of the program shares the module's resources, so the instance handle
// does not choose anything here.
SHORT LoadString(HINSTANCE /*hInstance*/, WORD id, LPSTR buffer, SHORT bufferMax) {
  if (buffer == nullptr || bufferMax <= 0) return 0;
  std::string_view text;
  // Strings are stored sixteen to a block and blocks count from 1, since number zero marks a named
  // entry: id 37 is in block 3, slot 5.
  WORD block = static_cast<WORD>(id / 16 + 1);
  if (std::optional<kernel::StringBlock> slots =
          kernel::ParseStringBlock(kernel::FindResource(kernel::ResourceType::String, MAKEINTRESOURCE(block))))
    text = (*slots)[id % 16];
  // One place is kept for the terminator, so a bufferMax of 5 gives at most 4 characters. A
  // missing or damaged block leaves the text empty, and the caller gets "" and 0.
  size_t length = std::min(text.size(), static_cast<size_t>(bufferMax - 1));
  // An empty view may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (length > 0) std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<SHORT>(length);
}
