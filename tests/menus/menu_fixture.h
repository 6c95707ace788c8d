// A test window set up as the program sets up its main window: the menu bar "Tavrinel"
// from the resources, the mark on "Black on White", and a separator and "About..." (110)
// appended to its system menu; placed at a known spot so that scripts can point at its
// parts. It records the menu messages it hears.
//
// A script line `post 1025 0 0` (kLookLine) calls the session's `look` with the window,
// with every paint done and whatever menu the script opened still open.
#ifndef TAVRINEL_TESTS_MENUS_MENU_FIXTURE_H
#define TAVRINEL_TESTS_MENUS_MENU_FIXTURE_H

#include <functional>
#include <string>
#include <vector>

#include "platform/examine.h"
#include "platform/winsys.h"
#include "tests/support/harness.h"

namespace menutest {

constexpr WORD kLook = WM_USER + 1;
inline const std::string kLookLine = "post " + std::to_string(kLook) + " 0 0\n";

constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;  // the program's
constexpr WORD kAbout = 110;
constexpr int kLeft = 40, kTop = 30, kWidth = 400, kHeight = 300;

struct Heard {
  WORD message, wParam;
  LONG lParam;
  bool operator==(const Heard&) const = default;
};

struct Session {
  bool place = true;     // at kLeft, kTop, kWidth by kHeight; else where the system puts it
  const char* title = "Test Window";
  harness::Screen screen;
  std::function<void(HWND)> prepare;  // after the fixture's own set-up, before showing
  std::function<void(HWND)> look;

  // What happened.
  std::vector<WORD> commands;     // WM_COMMAND ids
  std::vector<WORD> sysCommands;  // WM_SYSCOMMAND ids
  std::vector<Heard> inits;       // WM_INITMENU and WM_INITMENUPOPUP
  std::vector<RECT> sizes;        // the client size of each WM_SIZE after showing
  bool commandUnderMenu = false;  // a command came while a menu was still on the screen
  bool closed = false;            // WM_CLOSE
  int looks = 0;
  harness::Run run;
};

inline bool MenuWindowShown() {
  for (HWND h : examine::AllWindows())
    if (std::optional<examine::WindowInfo> w = examine::Describe(h); w && w->visible && w->popupMenu) return true;
  return false;
}

inline void RunSession(Session& s, const std::string& script) {
  bool shown = false;
  harness::testWindowProc = [&](HWND h, WORD m, WORD w, LONG l) -> LONG {
    switch (m) {
      case WM_COMMAND:
      case WM_SYSCOMMAND:
        (m == WM_COMMAND ? s.commands : s.sysCommands).push_back(w);
        if (examine::MenuIsOpen() || MenuWindowShown()) s.commandUnderMenu = true;
        break;
      case WM_INITMENU:
      case WM_INITMENUPOPUP:
        s.inits.push_back({m, w, l});
        break;
      case WM_SIZE:
        if (shown) s.sizes.push_back({0, 0, static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l))});
        break;
      case WM_CLOSE:
        s.closed = true;
        break;
      case kLook:
        ++s.looks;
        if (s.look) s.look(h);
        return 0;
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
  };
  s.run = harness::RunProgram(
      script,
      [&](HINSTANCE instance) {
        return harness::RunTestWindow(instance, kStyle, "Tavrinel", [&](HWND h) {
          SetWindowText(h, s.title);
          if (s.place) MoveWindow(h, kLeft, kTop, kWidth, kHeight, FALSE);
          HMENU system = GetSystemMenu(h, FALSE);
          ChangeMenu(system, 0, nullptr, 999, MF_APPEND | MF_SEPARATOR);
          ChangeMenu(system, 0, "About...", kAbout, MF_APPEND);
          CheckMenuItem(GetMenu(h), 108, MF_CHECKED);
          if (s.prepare) s.prepare(h);
          shown = true;
        });
      },
      s.screen);
  harness::testWindowProc = nullptr;
}

// Places on the placed window, from the metrics that lay it out.
struct Point {
  int x, y;
};
inline std::string At(Point p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
inline int Border() { return examine::Metrics().sizingBorder; }
inline int CaptionHeight() { return examine::Metrics().captionHeight; }
inline int MenuBarHeight() { return examine::Metrics().menuBarHeight; }
inline int PopupItemHeight() { return examine::Metrics().popupItemHeight; }
inline int CaptionMiddle() { return kTop + Border() + CaptionHeight() / 2; }
inline Point SystemBox() { return {kLeft + Border() + CaptionHeight() / 2, CaptionMiddle()}; }
inline Point Caption() { return {kLeft + kWidth / 2, CaptionMiddle()}; }
// Inside "Colors", the first item of the bar, near its left end.
inline Point ColorsItem() {
  int barMiddle = kTop + Border() + CaptionHeight() + MenuBarHeight() / 2;
  return {kLeft + Border() + examine::Metrics().menuBarItemPadding, barMiddle};
}
// The middle of item `index` of the pop-up under "Colors", at the same x as ColorsItem.
inline Point ColorsPopupItem(int index) {
  int barLine = kTop + Border() + CaptionHeight() + MenuBarHeight() - 1;  // the pop-up's top border
  return {ColorsItem().x, barLine + 1 + index * PopupItemHeight() + PopupItemHeight() / 2};
}
inline Point BottomRight() { return {kLeft + kWidth - 2, kTop + kHeight - 2}; }

}  // namespace menutest

#endif
