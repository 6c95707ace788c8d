// Names of classes, resources and menu items match without regard to case.
#ifndef TAVRINEL_KERNEL_NAMES_H
#define TAVRINEL_KERNEL_NAMES_H

#include <cctype>
#include <string_view>

namespace kernel {

inline bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace kernel

#endif
