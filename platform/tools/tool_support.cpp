// tool_support.cpp: file handling shared by the build-time tools.
#include "platform/tools/tool_support.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {

// `content` is assigned only once the whole file has been read, so after any failure the caller's
// string still holds what it held before.
bool ReadFile(const std::string& path, std::string& content, std::string& error) {
  // Without blocking on a FIFO's open; anything but a regular file is refused before a
  // byte is read, and a regular one is read only to the bound, so that neither a device
  // nor a file that grows makes the tool wait or fill the memory.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    error = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return false;
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    // A signal that arrives before any byte is read is no error, so the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is taken before close(), which may change errno.
      error = std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    // Checked before the append, so `text` never passes the bound: a file of exactly 16777216
    // bytes is accepted, one byte more is refused.
    if (text.size() + static_cast<size_t>(n) > kMaxInputFile) {
      close(fd);
      error = "larger than " + std::to_string(kMaxInputFile) + " bytes";
      return false;
    }
    try {
      text.append(buffer, static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
      close(fd);
      error = "out of memory reading it";
      return false;
    }
  }
  close(fd);
  content = std::move(text);
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& content, std::string& error) {
  // The same directory keeps the rename within one file system, and the process id keeps two tools
  // running at once from sharing a temporary file.
  std::string temp = path + ".tmp." + std::to_string(getpid());
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (out == nullptr) {
    error = "cannot create " + temp + ": " + std::strerror(errno);
    return false;
  }
  bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
  // Saved at once, because fclose() may overwrite errno.
  int writeErrno = errno;
  // Buffered bytes may reach the disk only here, so a full disk can first show as a failed close.
  // If the write had already failed, its error is the one kept.
  if (std::fclose(out) != 0 && written) {
    written = false;
    writeErrno = errno;
  }
  if (!written) {
    error = "cannot write " + temp + ": " + std::strerror(writeErrno);
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot rename " + temp + " to " + path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

void RemoveOutput(const std::string& path) { std::remove(path.c_str()); }

std::string CppStringBody(const std::string& text) {
  std::string out;
  // Taken as unsigned so that bytes from 0x80 up give three digits: 0xE9 becomes \351, a newline
  // \012.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // Three octal digits always end the escape, whatever character follows.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
    }
  }
  return out;
}

// "a/b.txt" gives "b.txt", and a path ending in '/' gives "". DirName(path) + BaseName(path) is
// always the path again.
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string CharName(char c) {
  auto u = static_cast<unsigned char>(c);
  // The space is left out of the quoted range, so it appears as 0x20.
  if (u >= 0x21 && u < 0x7F) return std::string("'") + c + "'";
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", u);
  return hex;
}

}  // namespace tools
