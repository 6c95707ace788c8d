// Keysyms to our virtual keys, for the screens whose keyboards speak XKB (X11 and
// Wayland both name keys by the same keysyms).
#ifndef TAVRINEL_SCREEN_KEYSYM_KEYS_H
#define TAVRINEL_SCREEN_KEYSYM_KEYS_H

#include "platform/winsys.h"

namespace screen {

// The virtual key of a keysym (the key's unshifted symbol), 0 for keys we have none for.
WORD VirtualKeyForKeysym(unsigned long keysym);

}  // namespace screen

#endif
