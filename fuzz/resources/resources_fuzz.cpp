// libFuzzer target for the readers of resource data: the resource table with lookup
// and LoadString on top of it, and the menu, dialog, icon and string-block readers.
// The first byte of an input chooses the reader; the rest is what it reads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/kernel/resource.h"
#include "platform/winsys.h"

using namespace kernel;

namespace {

void ReadAs(uint16_t type, std::span<const uint8_t> bytes) {
  switch (type) {
    case static_cast<uint16_t>(ResourceType::Menu):
      ParseMenuTemplate(bytes);
      break;
    case static_cast<uint16_t>(ResourceType::Dialog):
      ParseDialogTemplate(bytes);
      break;
    case static_cast<uint16_t>(ResourceType::Icon):
      ParseIcon(bytes);
      break;
    case static_cast<uint16_t>(ResourceType::String):
      ParseStringBlock(bytes);
      break;
    default:
      break;
  }
}

void ReadImage(std::span<const uint8_t> image) {
  if (std::optional<std::vector<ResourceEntry>> entries = ParseResourceTable(image)) {
    for (const ResourceEntry& e : *entries) ReadAs(e.type, e.bytes);
  }
  SetResourceImageForTesting(image);
  for (const char* name : {"Tavrinel", "AboutBox", "UnitsBox", "M", "I"}) {
    for (ResourceType type : {ResourceType::Icon, ResourceType::Menu, ResourceType::Dialog}) {
      ReadAs(static_cast<uint16_t>(type), FindResource(type, name));
    }
  }
  LoadIconImage("Tavrinel");
  char buffer[32];
  for (WORD id : {WORD{0}, WORD{96}, WORD{101}, WORD{103}, WORD{111}, WORD{65535}}) {
    LoadString(0, id, buffer, sizeof buffer);
  }
  DiscardResources();
  RestoreResourceImage();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::span<const uint8_t> rest(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: ReadImage(rest); break;
    case 1: ReadAs(static_cast<uint16_t>(ResourceType::Menu), rest); break;
    case 2: ReadAs(static_cast<uint16_t>(ResourceType::Dialog), rest); break;
    case 3: ReadAs(static_cast<uint16_t>(ResourceType::Icon), rest); break;
    case 4: ReadAs(static_cast<uint16_t>(ResourceType::String), rest); break;
  }
  return 0;
}
