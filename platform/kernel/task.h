// The task: one running instance of the program, started by main().
#ifndef TAVRINEL_KERNEL_TASK_H
#define TAVRINEL_KERNEL_TASK_H

#include "winsys.h"

namespace kernel {

// What a backend's start-up gives the task.
struct TaskStart {
  HINSTANCE instance = 0;
  HINSTANCE previous = 0;
  const char* commandTail = "";
  SHORT showCommand = SW_SHOWNORMAL;
};

// Prepares the task, calls WinMain and returns its result (the exit code).
int RunTask(const TaskStart& start);

HINSTANCE CurrentInstance();

}  // namespace kernel

#endif

namespace kernel {
// Makes this process an instance of the module on the named display: gives it an
// instance handle and finds the previous instance, if one runs.
TaskStart StartInstance(const char* display);
// Withdraws the instance (its data can no longer be read by later ones).
void EndInstance();
}  // namespace kernel
