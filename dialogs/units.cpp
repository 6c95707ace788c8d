// UNITSWNDPROC: a click only moves the pending unit; "Ok" makes it current.
#include "dialogs/dialogs.h"
#include "mainwnd/display_state.h"
#include "resources/ids.h"

EXPORT BOOL UNITSWNDPROC(HWND dialog, WORD message, WORD wParam, LONG lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG:
      CheckRadioButton(dialog, IDM_PIXELS, IDM_INCHES, displayState.currentUnits);
      displayState.pendingUnits = displayState.currentUnits;
      SetFocus(GetDlgItem(dialog, static_cast<SHORT>(displayState.currentUnits)));
      // The focus is placed.
      return FALSE;

    case WM_COMMAND:
      // Only the command id; the notification code in lParam is not looked at.
      switch (wParam) {
        case IDOK:
          displayState.currentUnits = displayState.pendingUnits;
          EndDialog(dialog, TRUE);
          return TRUE;

        case IDCANCEL:
          EndDialog(dialog, FALSE);
          return TRUE;

        case IDM_PIXELS:
        case IDM_MILLIMETERS:
        case IDM_INCHES:
          displayState.pendingUnits = wParam;
          CheckRadioButton(dialog, IDM_PIXELS, IDM_INCHES, displayState.pendingUnits);
          return TRUE;

        default:
          return FALSE;
      }

    default:
      return FALSE;
  }
}
