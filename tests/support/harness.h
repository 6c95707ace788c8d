// Runs a small program of a test's own on the headless screen, driven by a script,
// in the test's own process (ctest runs each test case in a process of its own, so
// the window system starts fresh for each).
#ifndef TAVRINEL_TESTS_HARNESS_H
#define TAVRINEL_TESTS_HARNESS_H

#include <functional>
#include <string>
#include <vector>

#include "platform/screen/headless/headless_screen.h"
#include "platform/winsys.h"
#include "tests/support/scripted_screen.h"

namespace harness {

struct Run {
  int exitCode = 0;
  std::string out;  // what print and dump wrote
  std::string err;
};

// `program` stands in for WinMain: it gets the instance handle and returns the exit
// code. The script's commands run whenever the program waits for input; at its end
// the main window is closed through its system menu, as the runner does.
Run RunProgram(const std::string& script, std::function<SHORT(HINSTANCE)> program, Screen screen = {});

// The screen of the running program (valid inside `program` and its procedures).
screen::HeadlessScreen& CurrentScreen();

// Window and dialog procedures that forward to whatever a test sets; exported as
// TESTWNDPROC and TESTDLGPROC by the tests' module definition, so that
// MakeProcInstance and DialogBox work with them.
extern std::function<LONG(HWND, WORD, WORD, LONG)> testWindowProc;
extern std::function<BOOL(HWND, WORD, WORD, LONG)> testDialogProc;
EXPORT LONG TESTWNDPROC(HWND hwnd, WORD message, WORD wParam, LONG lParam);
EXPORT BOOL TESTDLGPROC(HWND hwnd, WORD message, WORD wParam, LONG lParam);

// Registers a class "TestWindow" with TESTWNDPROC (whose default is DefWindowProc
// plus PostQuitMessage on WM_DESTROY), creates an overlapped window with the given
// style, shows it, and pumps messages until the quit message.
SHORT RunTestWindow(HINSTANCE instance, DWORD style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                    const char* menuName = nullptr, std::function<void(HWND)> afterCreate = nullptr);

// The task's message loop: pumps until the quit message and returns its wParam.
SHORT PumpMessages();

// Pixel of the whole screen picture.
gdi::Pixel PixelAt(int x, int y);

}  // namespace harness

#endif
