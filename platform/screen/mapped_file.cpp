/*
 * Makes, maps and releases the shared file. create() works on local variables and sets the members
 * only once every step has succeeded, so a failure leaves the object empty.
 */
#include "platform/screen/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace screen {

MappedFile::~MappedFile() { reset(); }

void MappedFile::reset() {
  if (data_) munmap(data_, size_);
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  data_ = nullptr;
  size_ = 0;
}

bool MappedFile::create(size_t bytes) {
  reset();
  if (bytes == 0) return false;
  // Sealed against shrinking: the other side maps it and must never see it cut short.
  int fd = memfd_create("tavrinel-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return false;
  int r;
  do {
    r = ftruncate(fd, static_cast<off_t>(bytes));
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    close(fd);
    return false;
  }
  // Sealed only after ftruncate has set the size. F_SEAL_SEAL then bars further seals, including
  // by a process that receives the descriptor.
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
  void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    close(fd);
    return false;
  }
  fd_ = fd;
  data_ = data;
  size_ = bytes;
  return true;
}

}  // namespace screen
