// The names a desktop's cursor theme gives the pointer's shapes, for every backend
// that loads them from a theme.
#ifndef TAVRINEL_SCREEN_POINTER_SHAPES_H
#define TAVRINEL_SCREEN_POINTER_SHAPES_H

#include <span>

#include "platform/screen/screen_backend.h"

namespace screen {

// The most common name first: the CSS names of current themes, then the names of the
// X cursor font that older themes still use.
std::span<const char* const> ThemeNamesOf(PointerShape shape);

}  // namespace screen

#endif
