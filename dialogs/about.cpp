// ABOUTWNDPROC: the About box closes on any command.
#include "dialogs/dialogs.h"

EXPORT BOOL ABOUTWNDPROC(HWND dialog, WORD message, WORD wParam, LONG lParam) {
  (void)wParam;
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG:
      // Let the window system put the focus on the first tab stop, "Ok".
      return TRUE;

    case WM_COMMAND:
      EndDialog(dialog, TRUE);
      return TRUE;

    default:
      return FALSE;
  }
}
