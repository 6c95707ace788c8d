// instance.h: this process as an instance of its module (StartInstance, EndInstance
// and the task start-up are declared in kernel/task.h).
#ifndef TAVRINEL_PLATFORM_KERNEL_INSTANCE_H
#define TAVRINEL_PLATFORM_KERNEL_INSTANCE_H

#include "platform/winsys.h"

namespace kernel {

// The previous instance found when this one started; 0 for a first instance.
HINSTANCE PreviousInstance();

}  // namespace kernel

#endif
