// The main window: its procedure, its painting and its menu commands.
#ifndef TAVRINEL_MAINWND_H
#define TAVRINEL_MAINWND_H

#include "platform/winsys.h"

EXPORT LONG MAINWNDPROC(HWND hwnd, WORD message, WORD wParam, LONG lParam);

void PaintMainWindow(HWND hwnd);
LONG MainCommand(HWND hwnd, WORD wParam, LONG lParam);
LONG MainSysCommand(HWND hwnd, WORD wParam, LONG lParam);

#endif
