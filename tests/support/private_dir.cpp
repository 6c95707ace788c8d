/*
 * The constructor makes the directory and the destructor removes it, neither throwing on a file
 * system error.
 */
#include "tests/support/private_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <vector>

namespace support {

PrivateDir::PrivateDir(const std::string& tag) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / ("tavrinel-" + tag + "-XXXXXX")).string();
  // mkdtemp overwrites the X's in place, so it needs a writable buffer ending in a null.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data())) path_ = name.data();  // mkdtemp makes it with mode 0700
}

PrivateDir::~PrivateDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace support
