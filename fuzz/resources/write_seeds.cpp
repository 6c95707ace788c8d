// Writes the starting corpus of resources_fuzz: the program's own resource image and
// each of its resources, behind the byte that chooses their reader.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>

#include "platform/kernel/resource.h"
#include "platform/winsys.h"

using namespace kernel;

namespace {

// The selector goes out as a single raw byte ahead of the data, so a file is one byte longer than
// its resource. Binary mode keeps bytes equal to a newline from being translated, and opening
// truncates an older seed of the same name.
void Write(const std::filesystem::path& dir, const char* name, uint8_t selector, std::span<const uint8_t> bytes) {
  std::ofstream out(dir / name, std::ios::binary);
  out.put(static_cast<char>(selector));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: resources_fuzz_seeds corpus-directory\n");
    return 2;
  }
  std::filesystem::path dir = argv[1];
  // Creates missing parent directories too and accepts one that already exists, so a rerun
  // rewrites the seeds in place.
  std::filesystem::create_directories(dir);
  Write(dir, "image", 0, std::span<const uint8_t>(kResourceImage, kResourceImageSize));
  Write(dir, "menu", 1, FindResource(ResourceType::Menu, "TAVRINEL"));
  Write(dir, "aboutbox", 2, FindResource(ResourceType::Dialog, "ABOUTBOX"));
  // Shares selector 2 with the other dialog; only the file name keeps the two seeds apart.
  Write(dir, "unitsbox", 2, FindResource(ResourceType::Dialog, "UNITSBOX"));
  Write(dir, "icon", 3, FindResource(ResourceType::Icon, "TAVRINEL"));
  Write(dir, "strings", 4, FindResource(ResourceType::String, MAKEINTRESOURCE(7)));
  return 0;
}
