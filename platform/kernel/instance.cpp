// Instance data of a previous instance. (The first cut: there is never one.)
#include <cstring>

#include "winsys.h"

SHORT GetInstanceData(HINSTANCE hInstance, BYTE* place, SHORT count) {
  (void)hInstance;
  (void)place;
  (void)count;
  return 0;
}

#include "kernel/task.h"

namespace kernel {

TaskStart StartInstance(const char*) {
  TaskStart start;
  start.instance = 1;
  start.previous = 0;
  return start;
}

void EndInstance() {}

}  // namespace kernel
