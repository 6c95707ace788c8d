/*
 * Gives for each pointer shape a list of cursor names to try in order.
 */
#include "platform/screen/pointer_shapes.h"

namespace screen {

std::span<const char* const> ThemeNamesOf(PointerShape shape) {
  // Static because the returned span only points at the array, which must outlive the call.
  static const char* const arrow[] = {"default", "left_ptr", "arrow"};
  static const char* const we[] = {"ew-resize", "sb_h_double_arrow", "h_double_arrow", "size_hor"};
  static const char* const ns[] = {"ns-resize", "sb_v_double_arrow", "v_double_arrow", "size_ver"};
  static const char* const nwse[] = {"nwse-resize", "size_fdiag", "bd_double_arrow"};
  static const char* const nesw[] = {"nesw-resize", "size_bdiag", "fd_double_arrow"};
  switch (shape) {
    case PointerShape::SizeWE:
      return we;
    case PointerShape::SizeNS:
      return ns;
    case PointerShape::SizeNWSE:
      return nwse;
    case PointerShape::SizeNESW:
      return nesw;
    // Arrow shares the return below the switch, which also serves a value outside the enum, so the
    // span is never empty.
    case PointerShape::Arrow:
      break;
  }
  return arrow;
}

}  // namespace screen
