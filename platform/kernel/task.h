// The task: one running instance of the program, started by main().
#ifndef TAVRINEL_KERNEL_TASK_H
#define TAVRINEL_KERNEL_TASK_H

#include "platform/winsys.h"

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

// Makes this process an instance of the module on the named display (the headless
// screen's is "headless"): gives it an instance handle and finds the previous
// instance, the most recently started one of the same build still running for this
// user on that display, and receives its window classes. From then on the instance
// answers its peers until EndInstance. Honours XDG_RUNTIME_DIR (see
// kernel/rendezvous.h).
TaskStart StartInstance(const char* display);
// Withdraws the instance (its data can no longer be read by later ones).
void EndInstance();

}  // namespace kernel

#endif
