// MAINWNDPROC: the procedure of the main window's class.
#include "mainwnd/mainwnd.h"

#include "mainwnd/display_state.h"

// Captures the default font's metrics and the display's size: when the window is
// created, and again whenever it comes onto a monitor of another size.
static void CaptureMetrics(HWND hwnd) {
  HDC hdc;
  TEXTMETRIC metrics;

  hdc = GetDC(hwnd);
  GetTextMetrics(hdc, &metrics);
  displayState.charAveWidth = metrics.tmAveCharWidth;
  displayState.charHeight = metrics.tmHeight;
  displayState.deviceHorzRes = GetDeviceCaps(hdc, HORZRES);
  displayState.deviceVertRes = GetDeviceCaps(hdc, VERTRES);
  displayState.deviceHorzSize = GetDeviceCaps(hdc, HORZSIZE);
  displayState.deviceVertSize = GetDeviceCaps(hdc, VERTSIZE);
  ReleaseDC(hwnd, hdc);
}

EXPORT LONG MAINWNDPROC(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
  switch (message) {
    case WM_CREATE:
      CaptureMetrics(hwnd);
      return 0;

    case WM_DISPLAYCHANGE:
      // Millimetres and inches are those of the monitor the window now lies on.
      CaptureMetrics(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;

    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;

    case WM_SIZE:
      // Stored bit for bit; read back as signed 16-bit values.
      displayState.clientWidth = static_cast<int16_t>(LOWORD(lParam));
      displayState.clientHeight = static_cast<int16_t>(HIWORD(lParam));
      return 0;

    case WM_PAINT:
      PaintMainWindow(hwnd);
      return 0;

    case WM_ERASEBKGND:
      // Painting fills the whole client area itself.
      return 1;

    case WM_COMMAND:
      return MainCommand(hwnd, wParam, lParam);

    case WM_SYSCOMMAND:
      return MainSysCommand(hwnd, wParam, lParam);

    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}
