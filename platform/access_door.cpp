// The accessibility door's two hooks (access_door.h). In gdi's library, the lowest that
// tells of a change, so that user/ and gdi/ share the one listener.
#include "platform/access_door.h"

namespace access_door {

Listener listener = nullptr;
FirstFrameHook firstFrameHook = nullptr;

}  // namespace access_door
