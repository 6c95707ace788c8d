// A directory of the test's own under the system's temporary directory, mode 0700,
// removed with all it holds when the test is done with it.
#ifndef TAVRINEL_TESTS_SUPPORT_PRIVATE_DIR_H
#define TAVRINEL_TESTS_SUPPORT_PRIVATE_DIR_H

#include <string>

namespace support {

class PrivateDir {
 public:
  // Named "tavrinel-<tag>-XXXXXX"; path() is empty when it could not be made.
  explicit PrivateDir(const std::string& tag = "test");
  ~PrivateDir();
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside it.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace support

#endif
