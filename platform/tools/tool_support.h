// tool_support.h: what the build-time tools share: errors that name a file and line,
// reading input files, writing an output file whole or not at all, and a few text
// helpers for the scanners.
#ifndef TAVRINEL_PLATFORM_TOOLS_TOOL_SUPPORT_H
#define TAVRINEL_PLATFORM_TOOLS_TOOL_SUPPORT_H

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tools {

// An error in an input file; what() is "file:line: message".
class InputError : public std::runtime_error {
 public:
  InputError(const std::string& file, int line, const std::string& message)
      : std::runtime_error(file + ":" + std::to_string(line) + ": " + message) {}
};

// The most either tool reads from one file, 16 MiB: room for a script of as many
// resources or exports as a set can hold (65535, a line each) and for the largest icon
// picture many times over, and still no more than a tool may hold in memory at once.
inline constexpr size_t kMaxInputFile = size_t{1} << 24;

// The whole content of `path`; false when it cannot be read, with `error` saying why
// ("Is a directory", "not a regular file" for a FIFO or device, "larger than ...
// bytes" past kMaxInputFile, "out of memory reading it").
bool ReadFile(const std::string& path, std::string& content, std::string& error);

// Writes `content` to a temporary file beside `path`, then renames it to `path`, so
// that `path` is either the complete new output or untouched. On failure the temporary
// file is removed and `error` says why.
bool WriteFileAtomically(const std::string& path, const std::string& content, std::string& error);

// Removes an output left by an earlier run, so that a failed run leaves none.
void RemoveOutput(const std::string& path);

// `text` as the body of a C++ string literal (quotes, backslashes and non-printable
// characters escaped).
std::string CppStringBody(const std::string& text);

// The last component of a path.
std::string BaseName(const std::string& path);

// The directory part of a path, with its trailing '/', or "" for a bare file name.
std::string DirName(const std::string& path);

// `s` with the ASCII letters in upper case (keywords are matched in any case).
std::string Upper(std::string s);

// A character for an error message: 'c' when printable, else its code as 0xNN.
std::string CharName(char c);

}  // namespace tools

#endif
