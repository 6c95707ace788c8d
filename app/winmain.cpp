// The program's entry point: start the instance, then pump its messages.
#include "dialogs/dialogs.h"
#include "mainwnd/display_state.h"
#include "mainwnd/mainwnd.h"
#include "resources/ids.h"

// Loads the start-up texts, registers the class (first instance) or takes over the
// previous instance's two choices, creates and shows the main window.
static BOOL StartInstance(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, SHORT nCmdShow) {
  char appName[20];
  char aboutItem[20];
  char title[60];
  WNDCLASS wndClass;
  HWND hwnd;
  HMENU systemMenu;

  (void)lpszCmdLine;
  LoadString(hInstance, IDS_APP_NAME, appName, 10);
  LoadString(hInstance, IDS_ABOUT_ITEM, aboutItem, 10);
  LoadString(hInstance, IDS_TITLE, title, 30);

  if (hPrevInstance) {
    GetInstanceData(hPrevInstance, reinterpret_cast<BYTE*>(&displayState.currentUnits), 2);
    GetInstanceData(hPrevInstance, reinterpret_cast<BYTE*>(&displayState.currentColors), 2);
  } else {
    wndClass.style = CS_VREDRAW | CS_HREDRAW;
    wndClass.lpfnWndProc = MAINWNDPROC;
    wndClass.cbClsExtra = 0;
    wndClass.cbWndExtra = 0;
    wndClass.hInstance = hInstance;
    wndClass.hIcon = LoadIcon(hInstance, appName);
    wndClass.hCursor = LoadCursor(NULLHANDLE, IDC_ARROW);
    wndClass.hbrBackground = GetStockObject(WHITE_BRUSH);
    wndClass.lpszMenuName = appName;
    wndClass.lpszClassName = appName;
    if (!RegisterClass(&wndClass)) return FALSE;
  }

  hwnd = CreateWindow(appName, title, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 0, 0, 0, NULLHANDLE, NULLHANDLE,
                      hInstance, nullptr);
  // Without a window there is nothing to run: end as after a failed registration.
  if (!hwnd) return FALSE;

  displayState.appInstance = hInstance;
  displayState.aboutDialogThunk = MakeProcInstance(ABOUTWNDPROC, hInstance);
  displayState.unitsDialogThunk = MakeProcInstance(UNITSWNDPROC, hInstance);

  systemMenu = GetSystemMenu(hwnd, FALSE);
  ChangeMenu(systemMenu, 0, nullptr, IDM_SEPARATOR, MF_APPEND | MF_SEPARATOR);
  ChangeMenu(systemMenu, 0, aboutItem, IDM_ABOUT, MF_APPEND);

  CheckMenuItem(GetMenu(hwnd), displayState.currentColors, MF_CHECKED);

  ShowWindow(hwnd, nCmdShow);
  UpdateWindow(hwnd);
  return TRUE;
}

SHORT WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, SHORT nCmdShow) {
  MSG msg;

  if (!StartInstance(hInstance, hPrevInstance, lpszCmdLine, nCmdShow)) return 0;
  while (GetMessage(&msg, NULLHANDLE, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<SHORT>(msg.wParam);
}
