// Memory in an anonymous file, mapped into our address space: pixels that another
// process (a compositor, an X server) can map too, through the file's descriptor.
#ifndef TAVRINEL_SCREEN_MAPPED_FILE_H
#define TAVRINEL_SCREEN_MAPPED_FILE_H

#include <cstddef>

namespace screen {

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // A new file of `bytes`, mapped for reading and writing, in place of the one held
  // before; false (and nothing kept) when the system has no room for it.
  bool create(size_t bytes);
  void reset();

  int fd() const { return fd_; }
  void* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  int fd_ = -1;
  void* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace screen

#endif
