// Helpers shared by the resource tests.
#ifndef TAVRINEL_TESTS_RESOURCES_RESOURCE_TEST_UTIL_H
#define TAVRINEL_TESTS_RESOURCES_RESOURCE_TEST_UTIL_H

#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/resource.h"

namespace restest {

// "10 43 6f" -> {0x10, 0x43, 0x6f}; anything after "//" on a line is a comment.
inline std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // find gives npos on a line without a comment, and substr then keeps the whole line. Cutting
    // line by line ends a comment at its own line's end, so the numbers inside it are not read as
    // bytes.
    line = line.substr(0, line.find("//"));
    std::istringstream words(line);
    std::string word;
    while (words >> word) out.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
  }
  return out;
}

inline std::vector<uint8_t> ToVector(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

inline std::span<const uint8_t> EmbeddedImage() { return {kernel::kResourceImage, kernel::kResourceImageSize}; }

// One entry for MakeImage.
struct TestResource {
  kernel::ResourceType type;
  uint16_t number;   // nonzero: numbered
  std::string name;  // stored as given
  uint16_t options;
  std::vector<uint8_t> bytes;
};

// Lays out a resource image: signature, count, 20-byte entries, names, then the data.
inline std::vector<uint8_t> MakeImage(const std::vector<TestResource>& resources) {
  std::vector<uint8_t> out = {'T', 'V', 'R', 'S'};
  // Both writers overwrite bytes that must already exist; they do not grow out.
  auto u16 = [&](size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto u32 = [&](size_t at, uint32_t v) {
    u16(at, v & 0xFFFF);
    u16(at + 2, v >> 16);
  };
  // The table is sized before anything is appended, so names start right after it: with two
  // resources at 6 + 20 * 2 = 46.
  out.resize(6 + 20 * resources.size());
  u16(4, static_cast<uint32_t>(resources.size()));
  for (size_t i = 0; i < resources.size(); ++i) {
    const TestResource& r = resources[i];
    size_t e = 6 + 20 * i;
    u16(e, static_cast<uint16_t>(r.type));
    u16(e + 2, r.number);
    u16(e + 4, r.options);
    u16(e + 6, static_cast<uint32_t>(r.name.size()));
    // Taken before the name is appended, while the size is still the name's offset.
    u32(e + 8, r.name.empty() ? 0 : static_cast<uint32_t>(out.size()));
    out.insert(out.end(), r.name.begin(), r.name.end());
  }
  // A second pass, because the data begins when all names are down: for "FIXEDMENU" and "DROPPED"
  // the names lie at 46 and 55 and the first data at 62.
  for (size_t i = 0; i < resources.size(); ++i) {
    size_t e = 6 + 20 * i;
    u32(e + 12, static_cast<uint32_t>(out.size()));
    u32(e + 16, static_cast<uint32_t>(resources[i].bytes.size()));
    out.insert(out.end(), resources[i].bytes.begin(), resources[i].bytes.end());
  }
  return out;
}

}  // namespace restest

#endif
