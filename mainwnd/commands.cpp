// The main window's menu commands and system commands.
#include "mainwnd/display_state.h"
#include "mainwnd/mainwnd.h"
#include "resources/ids.h"

LONG MainCommand(HWND hwnd, WORD wParam, LONG lParam) {
  HMENU menu;

  // The range test takes in both colour items only while their ids are ordered with nothing else
  // between them.
  if (wParam >= IDM_BLACK_ON_WHITE && wParam <= IDM_WHITE_ON_BLACK) {
    menu = GetMenu(hwnd);
    // Must precede the assignment: currentColors is what tells which item still carries the check
    // mark.
    CheckMenuItem(menu, displayState.currentColors, MF_UNCHECKED);
    displayState.currentColors = wParam;
    CheckMenuItem(menu, wParam, MF_CHECKED);
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  }
  if (wParam == IDM_UNITS) {
    // Only a nonzero dialog result repaints the window.
    if (DialogBox(displayState.appInstance, "UnitsBox", hwnd, displayState.unitsDialogThunk) != 0)
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  }
  return DefWindowProc(hwnd, WM_COMMAND, wParam, lParam);
}

LONG MainSysCommand(HWND hwnd, WORD wParam, LONG lParam) {
  if (wParam == IDM_ABOUT) {
    DialogBox(displayState.appInstance, "AboutBox", hwnd, displayState.aboutDialogThunk);
    return 0;
  }
  // The default procedure carries out the standard window-menu commands, such as moving and
  // closing.
  return DefWindowProc(hwnd, WM_SYSCOMMAND, wParam, lParam);
}
