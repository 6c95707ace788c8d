#include "platform/screen/wayland/wayland_xkb.h"

#include <dlfcn.h>

namespace screen {

namespace {

template <typename F>
bool Take(void* library, const char* name, F& to) {
  to = reinterpret_cast<F>(dlsym(library, name));
  return to != nullptr;
}

XkbLibrary Load() {
  XkbLibrary x;
  void* so = dlopen("libxkbcommon.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!so) return x;
  bool all = Take(so, "xkb_context_unref", x.contextUnref) &&
             Take(so, "xkb_keymap_new_from_buffer", x.keymapNewFromBuffer) &&
             Take(so, "xkb_keymap_unref", x.keymapUnref) &&
             Take(so, "xkb_keymap_key_get_syms_by_level", x.keymapKeyGetSymsByLevel) &&
             Take(so, "xkb_keymap_key_repeats", x.keymapKeyRepeats) && Take(so, "xkb_state_new", x.stateNew) &&
             Take(so, "xkb_state_unref", x.stateUnref) && Take(so, "xkb_state_update_mask", x.stateUpdateMask) &&
             Take(so, "xkb_state_key_get_one_sym", x.stateKeyGetOneSym) &&
             Take(so, "xkb_state_key_get_layout", x.stateKeyGetLayout) &&
             Take(so, "xkb_state_key_get_utf32", x.stateKeyGetUtf32) &&
             Take(so, "xkb_state_mod_name_is_active", x.stateModNameIsActive) &&
             Take(so, "xkb_context_new", x.contextNew);  // last: it says whether all are there
  if (!all) x = XkbLibrary{};
  return x;
}

}  // namespace

const XkbLibrary& Xkb() {
  static XkbLibrary library;
  static bool tried = false;
  if (!tried) {
    tried = true;
    library = Load();
  }
  return library;
}

}  // namespace screen
