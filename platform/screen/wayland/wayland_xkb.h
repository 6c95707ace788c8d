// libxkbcommon, loaded when the first keymap is compiled rather than with the screen:
// a start that has shown its window has not needed it yet, and its mapping costs
// memory. Included only by wayland_*.cpp.
#ifndef TAVRINEL_SCREEN_WAYLAND_XKB_H
#define TAVRINEL_SCREEN_WAYLAND_XKB_H

#include <xkbcommon/xkbcommon.h>

namespace screen {

// The functions the seat calls, each of the library's own type. Either all are there
// or none (the library is missing or lacks one): then no keymap is compiled.
struct XkbLibrary {
  decltype(&xkb_context_new) contextNew = nullptr;
  decltype(&xkb_context_unref) contextUnref = nullptr;
  decltype(&xkb_keymap_new_from_buffer) keymapNewFromBuffer = nullptr;
  decltype(&xkb_keymap_unref) keymapUnref = nullptr;
  decltype(&xkb_keymap_key_get_syms_by_level) keymapKeyGetSymsByLevel = nullptr;
  decltype(&xkb_keymap_key_repeats) keymapKeyRepeats = nullptr;
  decltype(&xkb_state_new) stateNew = nullptr;
  decltype(&xkb_state_unref) stateUnref = nullptr;
  decltype(&xkb_state_update_mask) stateUpdateMask = nullptr;
  decltype(&xkb_state_key_get_one_sym) stateKeyGetOneSym = nullptr;
  decltype(&xkb_state_key_get_layout) stateKeyGetLayout = nullptr;
  decltype(&xkb_state_key_get_utf32) stateKeyGetUtf32 = nullptr;
  decltype(&xkb_state_mod_name_is_active) stateModNameIsActive = nullptr;
  bool loaded() const { return contextNew != nullptr; }
};

// The library, loaded on the first call (on the window system's one thread) and kept;
// every call whose context, keymap or state exists may use it.
const XkbLibrary& Xkb();

}  // namespace screen

#endif
