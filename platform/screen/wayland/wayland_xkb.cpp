#include "platform/screen/wayland/wayland_xkb.h"

#include <dlfcn.h>

#include "platform/base/library_call.h"

namespace screen {

namespace {

XkbLibrary Load() {
  XkbLibrary x;
  void* so = dlopen("libxkbcommon.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!so) return x;
  bool all = base::TakeCall(so, "xkb_context_unref", x.contextUnref) &&
             base::TakeCall(so, "xkb_keymap_new_from_buffer", x.keymapNewFromBuffer) &&
             base::TakeCall(so, "xkb_keymap_unref", x.keymapUnref) &&
             base::TakeCall(so, "xkb_keymap_key_get_syms_by_level", x.keymapKeyGetSymsByLevel) &&
             base::TakeCall(so, "xkb_keymap_key_repeats", x.keymapKeyRepeats) &&
             base::TakeCall(so, "xkb_state_new", x.stateNew) && base::TakeCall(so, "xkb_state_unref", x.stateUnref) &&
             base::TakeCall(so, "xkb_state_update_mask", x.stateUpdateMask) &&
             base::TakeCall(so, "xkb_state_key_get_one_sym", x.stateKeyGetOneSym) &&
             base::TakeCall(so, "xkb_state_key_get_layout", x.stateKeyGetLayout) &&
             base::TakeCall(so, "xkb_state_key_get_utf32", x.stateKeyGetUtf32) &&
             base::TakeCall(so, "xkb_state_mod_name_is_active", x.stateModNameIsActive) &&
             base::TakeCall(so, "xkb_context_new", x.contextNew);  // last: it says whether all are there
  if (!all) x = XkbLibrary{};
  return x;
}

}  // namespace

const XkbLibrary& Xkb() { return base::LoadedOnce<XkbLibrary, Load>(); }

}  // namespace screen
