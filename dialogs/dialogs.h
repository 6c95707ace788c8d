// The two dialog procedures, reached through their procedure instances.
#ifndef TAVRINEL_DIALOGS_H
#define TAVRINEL_DIALOGS_H

#include "platform/winsys.h"

EXPORT BOOL ABOUTWNDPROC(HWND dialog, WORD message, WORD wParam, LONG lParam);
EXPORT BOOL UNITSWNDPROC(HWND dialog, WORD message, WORD wParam, LONG lParam);

#endif
