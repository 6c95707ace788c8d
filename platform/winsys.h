// winsys.h: the window-system services that Tavrinel's own code calls.
//
// This is the whole public face of platform/: a small 16-bit style window system with
// KERNEL (tasks, instances, resources), USER (classes, windows, messages, menus,
// dialogs) and GDI (device contexts, fills, text). Handles are 16-bit numbers, message
// parameters are a 16-bit WORD and a 32-bit LONG, window procedures return 32 bits and
// dialog procedures 16. Nothing here mentions the host operating system.
#ifndef TAVRINEL_WINSYS_H
#define TAVRINEL_WINSYS_H

#include <cstdint>

// ---- basic types ------------------------------------------------------------------
typedef uint8_t BYTE;
typedef int16_t SHORT;
typedef uint16_t WORD;
// Same underlying type as SHORT, so the compiler cannot tell the two apart, and a BOOL can hold
// values other than 0 and 1. Test it against zero rather than against TRUE.
typedef int16_t BOOL;
typedef int32_t LONG;
typedef uint32_t DWORD;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef DWORD COLORREF;

typedef WORD HANDLE;
// The handle types here are all the same WORD, so passing an HMENU where an HWND is expected
// compiles without complaint, and functions cannot be overloaded on the kind of handle. The
// parameter names are the guide to what belongs where.
typedef WORD HWND;
typedef WORD HINSTANCE;
typedef WORD HMENU;
typedef WORD HDC;
typedef WORD HICON;
typedef WORD HCURSOR;
typedef WORD HBRUSH;
typedef WORD HGDIOBJ;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#define NULLHANDLE 0

// Differs from DLGPROC in the return type alone. That is enough to make them two distinct pointer
// types, which the two MakeProcInstance overloads rely on.
typedef LONG (*WNDPROC)(HWND, WORD, WORD, LONG);
typedef BOOL (*DLGPROC)(HWND, WORD, WORD, LONG);

// A procedure instance: a 32-bit far address (selector in the high word, the
// procedure's export ordinal in the low word), made by MakeProcInstance.
typedef DWORD FARPROC;

// Procedures that the window system calls back are exported from the module by these
// undecorated upper-case names (see the module definition).
#define EXPORT extern "C"

// Carries the number in the pointer's value, so the result must not be read as a string. The inner
// cast to WORD cuts the number to 16 bits, which keeps it in the range 0 to 0xFFFF; 0 comes out as
// a null pointer.
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
// The result is unsigned. A coordinate of -1 packed into the low word comes back as 65535, so cast
// it to SHORT to get the sign back.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD>(l) & 0xFFFF))
// Going through DWORD keeps the shift free of sign extension when `l` is a negative LONG:
// 0xFFFF0000 gives 0xFFFF.
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD>(l) >> 16) & 0xFFFF))
// Both halves are cut to WORD before they are joined. Without that, a negative `lo` would be
// sign-extended and overwrite the high half: MAKELONG(-1, 2) is 0x0002FFFF. MAKELONG(0x5678,
// 0x1234) is 0x12345678.
#define MAKELONG(lo, hi) (static_cast<LONG>((static_cast<DWORD>(static_cast<WORD>(hi)) << 16) | static_cast<WORD>(lo)))
// Red lands in the lowest byte and blue in the third, so RGB(1, 2, 3) is 0x00030201. A channel
// above 255 wraps instead of saturating: 256 becomes 0.
#define RGB(r, g, b) (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))

// ---- records ----------------------------------------------------------------------
struct POINT {
  SHORT x, y;
};

// Edges are 16-bit, while the window system's own rectangles hold 32-bit positions, so an edge
// beyond 32767 cannot be represented here. A width is right - left; take it in an int, because the
// edges -20000 and 20000 are 40000 apart, more than a SHORT holds.
struct RECT {
  SHORT left, top, right, bottom;
};

struct MSG {
  HWND hwnd;
  WORD message;
  WORD wParam;
  // 32 bits wide whatever the host, so a pointer of a 64-bit host does not fit in it.
  LONG lParam;
  DWORD time;
  POINT pt;
};

// Filled by BeginPaint and handed back to EndPaint, so keep it unchanged between the two calls.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
};

struct WNDCLASS {
  WORD style;
  WNDPROC lpfnWndProc;
  SHORT cbClsExtra;
  SHORT cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

// By GDI convention tmHeight is ascent plus descent and already contains the internal leading,
// while the external leading comes on top of it. With an ascent of 12, a descent of 4 and an
// external leading of 2, the height is 16 and lines are 18 apart.
struct TEXTMETRIC {
  SHORT tmHeight;
  SHORT tmAscent;
  SHORT tmDescent;
  SHORT tmInternalLeading;
  SHORT tmExternalLeading;
  SHORT tmAveCharWidth;
  SHORT tmMaxCharWidth;
  SHORT tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  SHORT tmOverhang;
  SHORT tmDigitizedAspectX;
  SHORT tmDigitizedAspectY;
};

// ---- messages ---------------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
// The top-level window has come to lie mostly on a monitor of other pixels or millimetres:
// GetDeviceCaps answers for that one now. wParam: bits per pixel; lParam: its width low, height high.
#define WM_DISPLAYCHANGE 0x007E
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
// The four non-client mouse messages run in the same order as WM_MOUSEMOVE to WM_LBUTTONDBLCLK,
// each 0x160 lower. Keep the order if code converts between them by offset.
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
// The three system key messages are their plain counterparts plus 4: 0x0100 becomes 0x0104, 0x0102
// becomes 0x0106.
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_USER 0x0400

// WM_SIZE kinds (wParam)
#define SIZENORMAL 0
#define SIZEICONIC 1
#define SIZEFULLSCREEN 2

// ---- window and class styles ------------------------------------------------------
#define WS_OVERLAPPED 0x00000000L
// The WS_ flags occupy the high word of a style, which leaves the low word to the BS_, SS_ and DS_
// values, so both can be ORed into one DWORD. This flag is the top bit: held in a LONG, the style
// would be negative.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER | WS_DLGFRAME. Testing `style & WS_CAPTION` for nonzero is also true for a
// window with just a border; compare the masked value with WS_CAPTION instead.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// Same bit as WS_GROUP, and WS_MAXIMIZEBOX is the same as WS_TABSTOP. What the bit means depends
// on the window: group and tab stop for a dialog's controls, the boxes for a window with a
// caption.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// Comes to 0x00CF0000. WS_OVERLAPPED adds nothing because it is zero, so an overlapped window is
// recognised by having neither WS_POPUP nor WS_CHILD.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008

// ShowWindow commands
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5

// ---- system commands, hit-test codes ---------------------------------------------
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

// Negative, so in an unsigned WORD it reads 0xFFFE; compare hit-test codes as signed values.
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTMENU 5
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18

// ---- menus ------------------------------------------------------------------------
#define MF_INSERT 0x0000
// One of the operations ChangeMenu is asked for through its flags. MF_INSERT is zero, so it cannot
// be tested as a bit: insertion is what remains when change, append and delete are absent.
// MF_BYCOMMAND, MF_ENABLED and MF_UNCHECKED are zero in the same way.
#define MF_CHANGE 0x0080
#define MF_APPEND 0x0100
#define MF_DELETE 0x0200
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
// Shares its value with MF_CHANGE, so the bit can be interpreted only by knowing where the flags
// came from.
#define MF_END 0x0080

// ---- dialogs and controls ---------------------------------------------------------
#define IDOK 1
#define IDCANCEL 2

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L

#define BS_PUSHBUTTON 0x00L
// Button kinds are numbers, not bits: BS_AUTOCHECKBOX (3) equals BS_DEFPUSHBUTTON | BS_CHECKBOX.
// Mask the kind out of the style and compare it whole. The SS_ values need the same care, SS_ICON
// being SS_CENTER | SS_RIGHT.
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
#define BS_AUTOCHECKBOX 0x03L
#define BS_RADIOBUTTON 0x04L

#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L

// Button notification codes (high word of WM_COMMAND's lParam; low word: control).
#define BN_CLICKED 0
// Packed above the control's handle: for control 0x0012, lParam is MAKELONG(0x0012, 5), or
// 0x00050012.
#define BN_DOUBLECLICKED 5

// Button messages
#define BM_GETCHECK (WM_USER + 0)
// Numbered from WM_USER, where a program's own messages start as well, so 0x0401 means this only
// when it is sent to a button.
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)

// These are bits, so an answer to WM_GETDLGCODE can combine several, such as DLGC_BUTTON |
// DLGC_DEFPUSHBUTTON.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// ---- virtual keys -----------------------------------------------------------------
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_F4 0x73
#define VK_F10 0x79

// ---- GDI --------------------------------------------------------------------------
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define LOGPIXELSX 88
#define LOGPIXELSY 90

#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L
#define PATCOPY 0x00F00021L

#define WHITE_BRUSH 0
// An index for GetStockObject, not a brush handle. Since both are plain integers, passing the
// index straight to FillRect would compile and name the wrong object.
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5

#define TRANSPARENT 1
#define OPAQUE 2

#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
// Vertical centring and DT_BOTTOM take effect together with DT_SINGLELINE.
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_NOCLIP 0x0100
#define DT_CALCRECT 0x0400

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
// Same number as IDC_ARROW; whether it names an icon or a cursor is decided by calling LoadIcon or
// LoadCursor.
#define IDI_APPLICATION MAKEINTRESOURCE(32512)

// ---- the program's entry point, called once per instance by the task start-up ----
SHORT WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, SHORT nCmdShow);

// ---- KERNEL -----------------------------------------------------------------------
SHORT LoadString(HINSTANCE hInstance, WORD id, LPSTR buffer, SHORT bufferMax);
SHORT GetInstanceData(HINSTANCE hInstance, BYTE* place, SHORT count);
FARPROC MakeProcInstance(DLGPROC proc, HINSTANCE hInstance);
// Overloaded on the procedure's return type, so a bare nullptr would be ambiguous. DialogBox takes
// the FARPROC made here, not the procedure's own pointer.
FARPROC MakeProcInstance(WNDPROC proc, HINSTANCE hInstance);

// ---- USER: classes, windows -------------------------------------------------------
BOOL RegisterClass(const WNDCLASS* wndClass);
HICON LoadIcon(HINSTANCE hInstance, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, SHORT x, SHORT y, SHORT width,
                  SHORT height, HWND parent, HMENU menu, HINSTANCE hInstance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, SHORT cmdShow);
void UpdateWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
HWND GetParent(HWND hwnd);
void GetClientRect(HWND hwnd, RECT* rect);
void GetWindowRect(HWND hwnd, RECT* rect);
void MoveWindow(HWND hwnd, SHORT x, SHORT y, SHORT width, SHORT height, BOOL repaint);
void SetWindowText(HWND hwnd, LPCSTR text);
BOOL EnableWindow(HWND hwnd, BOOL enable);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetCapture(HWND hwnd);
void ReleaseCapture();

// ---- USER: messages ---------------------------------------------------------------
BOOL GetMessage(MSG* msg, HWND hwnd, WORD filterMin, WORD filterMax);
BOOL TranslateMessage(const MSG* msg);
LONG DispatchMessage(const MSG* msg);
BOOL PostMessage(HWND hwnd, WORD message, WORD wParam, LONG lParam);
// Returns the window procedure's answer, which PostMessage cannot do: its BOOL says just whether
// the message was queued.
LONG SendMessage(HWND hwnd, WORD message, WORD wParam, LONG lParam);
void PostQuitMessage(SHORT exitCode);
LONG DefWindowProc(HWND hwnd, WORD message, WORD wParam, LONG lParam);

// ---- USER: painting ---------------------------------------------------------------
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
void EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// Pair with ReleaseDC for the same window; contexts from BeginPaint go back through EndPaint
// instead.
HDC GetDC(HWND hwnd);
SHORT ReleaseDC(HWND hwnd, HDC hdc);

// ---- USER: menus ------------------------------------------------------------------
HMENU GetMenu(HWND hwnd);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
HMENU LoadMenu(HINSTANCE hInstance, LPCSTR name);
BOOL ChangeMenu(HMENU menu, WORD position, LPCSTR newItem, WORD newId, WORD flags);
SHORT CheckMenuItem(HMENU menu, WORD id, WORD check);

// ---- USER: dialogs ----------------------------------------------------------------
SHORT DialogBox(HINSTANCE hInstance, LPCSTR templateName, HWND owner, FARPROC dialogProc);
// `result` becomes the return value of the DialogBox call that is running the dialog.
void EndDialog(HWND dialog, SHORT result);
HWND GetDlgItem(HWND dialog, SHORT id);
BOOL CheckRadioButton(HWND dialog, WORD firstId, WORD lastId, WORD checkId);
BOOL CheckDlgButton(HWND dialog, WORD id, WORD check);
WORD IsDlgButtonChecked(HWND dialog, WORD id);

// ---- GDI --------------------------------------------------------------------------
HGDIOBJ GetStockObject(SHORT index);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics);
SHORT GetDeviceCaps(HDC hdc, SHORT index);
BOOL PatBlt(HDC hdc, SHORT x, SHORT y, SHORT width, SHORT height, DWORD rop);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF SetBkColor(HDC hdc, COLORREF color);
SHORT SetBkMode(HDC hdc, SHORT mode);
// `rect` is not const because DT_CALCRECT writes the measured size back into it instead of
// drawing. A count of -1 means the text ends at its terminating zero.
SHORT DrawText(HDC hdc, LPCSTR text, SHORT count, RECT* rect, WORD format);
BOOL TextOut(HDC hdc, SHORT x, SHORT y, LPCSTR text, SHORT count);
BOOL DrawIcon(HDC hdc, SHORT x, SHORT y, HICON icon);
BOOL FillRect(HDC hdc, const RECT* rect, HBRUSH brush);

#endif
