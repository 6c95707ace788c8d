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
// user on that display whose start-up is over and which answers, and receives its
// window classes; 0 when there is none. From then on the instance answers its peers
// until EndInstance. Honours XDG_RUNTIME_DIR (see
// kernel/rendezvous.h).
TaskStart StartInstance(const char* display);
// The instance's start-up is over (its task asks for a message; called again, it does
// nothing): its data is final, the choices it took over are copied, and later
// instances may take it as their previous instance.
void InstanceReady();
// Withdraws the instance (its data can no longer be read by later ones).
void EndInstance();

}  // namespace kernel

#endif
