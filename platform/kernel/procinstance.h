#ifndef TAVRINEL_KERNEL_PROCINSTANCE_H
#define TAVRINEL_KERNEL_PROCINSTANCE_H

#include "platform/winsys.h"

namespace kernel {

// The code behind a procedure instance; nullptr when it names no exported procedure.
void (*ProcAddress(FARPROC proc))();
DLGPROC DialogProcOf(FARPROC proc);

}  // namespace kernel

#endif
