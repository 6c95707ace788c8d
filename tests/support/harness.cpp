/*
 * Connects a test's function to the task start. RunProgram puts the function and the scripted
 * screen in globals, because WinMain has a fixed signature and can only find them there; RunTask
 * then runs the task, and WinMain calls the stored function. Inside it, RunTestWindow and
 * PumpMessages supply an ordinary window and message loop.
 */
#include "tests/support/harness.h"

#include "platform/kernel/task.h"

namespace harness {

namespace {
std::function<SHORT(HINSTANCE)> currentProgram;
screen::HeadlessScreen* currentScreen = nullptr;
}  // namespace

std::function<LONG(HWND, WORD, WORD, LONG)> testWindowProc;
std::function<BOOL(HWND, WORD, WORD, LONG)> testDialogProc;

// A function set by the test replaces the default wholly, so it has to post the quit message
// itself if PumpMessages is to return.
EXPORT LONG TESTWNDPROC(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
  if (testWindowProc) return testWindowProc(hwnd, message, wParam, lParam);
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

EXPORT BOOL TESTDLGPROC(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
  if (testDialogProc) return testDialogProc(hwnd, message, wParam, lParam);
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
    EndDialog(hwnd, static_cast<SHORT>(wParam));
    return TRUE;
  }
  return FALSE;
}

screen::HeadlessScreen& CurrentScreen() { return *currentScreen; }

gdi::Pixel PixelAt(int x, int y) {
  std::vector<gdi::Pixel> p = currentScreen->picture();
  gdi::Rect r = currentScreen->screenRect();
  // Rows follow each other, so x and y must lie on the screen: at width 640, (5, 2) is index 1285.
  return p[static_cast<size_t>(y) * r.width() + x];
}

Run RunProgram(const std::string& script, std::function<SHORT(HINSTANCE)> program, Screen s) {
  ScriptedScreen scripted(script, std::move(s));
  currentScreen = &scripted.headless;
  currentProgram = std::move(program);
  kernel::TaskStart start;
  start.instance = 1;
  Run run;
  run.exitCode = kernel::RunTask(start);
  run.out = scripted.out.str();
  run.err = scripted.err.str();
  // Script errors show as 2 only when the program returned 0, so that its own failure code is
  // kept.
  if (scripted.runner.hadErrors() && run.exitCode == 0) run.exitCode = 2;
  // `scripted` is destroyed on return, and the pointer must not outlive it.
  currentScreen = nullptr;
  return run;
}

SHORT RunTestWindow(HINSTANCE instance, DWORD style, const char* menuName, std::function<void(HWND)> afterCreate) {
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = TESTWNDPROC;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = GetStockObject(WHITE_BRUSH);
  wc.lpszMenuName = menuName;
  wc.lpszClassName = "TestWindow";
  // 99 and 98 tell a failed registration from a failed creation in the exit code.
  if (!RegisterClass(&wc)) return 99;
  HWND hwnd = CreateWindow("TestWindow", "Test Window", style, 0, 0, 0, 0, 0, 0, instance, nullptr);
  if (!hwnd) return 98;
  if (afterCreate) afterCreate(hwnd);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  return PumpMessages();
}

SHORT PumpMessages() {
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // GetMessage returns 0 for the quit message, whose wParam is the code given to PostQuitMessage.
  return static_cast<SHORT>(msg.wParam);
}

}  // namespace harness

// The test executables' task entry point.
SHORT WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, SHORT) {
  return harness::currentProgram ? harness::currentProgram(hInstance) : 0;
}
