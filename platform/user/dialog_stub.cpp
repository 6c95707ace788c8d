// Placeholder until the dialog manager lands.
#include "winsys.h"

// Answers every dialog call at once with a fixed failure or zero, so no dialog opens or closes.
SHORT DialogBox(HINSTANCE, LPCSTR, HWND, FARPROC) { return -1; }
void EndDialog(HWND, SHORT) {}
HWND GetDlgItem(HWND, SHORT) { return 0; }
BOOL CheckRadioButton(HWND, WORD, WORD, WORD) { return FALSE; }
BOOL CheckDlgButton(HWND, WORD, WORD) { return FALSE; }
WORD IsDlgButtonChecked(HWND, WORD) { return 0; }
