#include "platform/kernel/task.h"

#include "platform/gdi/scale.h"
#include "platform/screen/screen_backend.h"

namespace kernel {

namespace {
HINSTANCE currentInstance = 0;
}

HINSTANCE CurrentInstance() { return currentInstance; }

int RunTask(const TaskStart& start) {
  currentInstance = start.instance;
  // The scale is the desktop's, fixed before anything is sized.
  gdi::SetDpi(screen::Backend().dpi());
  // WinMain's 16-bit result becomes the exit status; the shell sees its low byte.
  SHORT result = WinMain(start.instance, start.previous, const_cast<LPSTR>(start.commandTail), start.showCommand);
  return static_cast<int>(static_cast<WORD>(result) & 0xFF);
}

}  // namespace kernel
