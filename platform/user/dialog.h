// What the dialog manager (dialog.cpp, dialogkeys.cpp) and the control classes
// (button.cpp, static.cpp) share.
#ifndef TAVRINEL_USER_DIALOG_H
#define TAVRINEL_USER_DIALOG_H

#include "platform/gdi/dc.h"
#include "platform/kernel/resource.h"
#include "platform/user/window.h"
#include "platform/winsys.h"

namespace user {

// A running dialog, kept by DialogBox for as long as it runs; the dialog window's
// `slots.dialog` points at it until the window is destroyed.
struct DialogData {
  DLGPROC proc = nullptr;
  SHORT result = 0;
  bool ended = false;  // EndDialog was called
  WORD defaultId = 0;  // the first BS_DEFPUSHBUTTON's id, 0 when there is none
  HWND focusBefore = 0;  // the control that had the focus when another window was activated
  const kernel::DialogTemplate* layout = nullptr;  // what it was made from, DialogBox's own
};

// The data of a dialog window, or nullptr for any other window.
DialogData* DialogDataOf(HWND hwnd);

// The window classes of the controls.
void RegisterButtonClass();
void RegisterStaticClass();

// The dialog's keyboard interface, applied by its modal loop to a key message for the
// dialog or one of its controls before it is dispatched: true when the dialog has
// handled it (Tab, Shift+Tab, the arrow keys, Enter, Escape) and it goes no further.
bool HandleDialogKey(HWND dialog, const MSG& msg);

// The first visible, enabled control with WS_TABSTOP, or 0.
HWND FirstTabStop(HWND dialog);

// What the dialog procedure hears of a control: WM_COMMAND with the control's id,
// lParam = MAKELONG(control, code).
void NotifyDialog(HWND dialog, WORD id, HWND control, WORD code);

// Controls stack in the order they were made, the first on top: a control's drawing
// leaves alone what the visible controls made before it cover. Takes that from the
// clip of a context on `control`'s client area.
void ClipToOwnPart(gdi::DeviceContext& dc, const Window& control);

// The colours of dialogs and their controls.
constexpr COLORREF kDialogBackground = 0xFFFFFF;
constexpr COLORREF kControlText = 0x000000;
constexpr COLORREF kControlFrame = 0x000000;
constexpr COLORREF kDisabledText = 0x808080;

}  // namespace user

#endif
