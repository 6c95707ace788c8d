// A test window that opens a dialog through DialogBox when the script says so, with
// TESTDLGPROC as the dialog procedure, and records what the procedure hears.
//
// The script posts three messages to the test window:
//   kOpen: DialogBox(templateName); the session records the result and what follows.
//   kLook: calls Session::look with the dialog (which is up, every paint done).
//   kClose: the test window destroys itself, which ends the program.
#ifndef TAVRINEL_TESTS_DIALOGS_DIALOG_FIXTURE_H
#define TAVRINEL_TESTS_DIALOGS_DIALOG_FIXTURE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/examine.h"
#include "platform/kernel/resource.h"
#include "platform/winsys.h"
#include "tests/resources/resource_test_util.h"
#include "tests/support/harness.h"

namespace dlgtest {

constexpr WORD kOpen = WM_USER + 1;
constexpr WORD kLook = WM_USER + 2;
constexpr WORD kClose = WM_USER + 3;

inline const std::string kOpenLine = "post " + std::to_string(kOpen) + " 0 0\n";
inline const std::string kLookLine = "post " + std::to_string(kLook) + " 0 0\n";
inline const std::string kCloseLine = "post " + std::to_string(kClose) + " 0 0\n";

// A WM_COMMAND that the dialog procedure heard.
struct Command {
  WORD id;
  WORD code;           // the notification, HIWORD(lParam)
  bool fromItself;     // LOWORD(lParam) was the control with that id (0 if none)
  bool operator==(const Command&) const = default;
};

struct Session {
  const char* templateName = "UnitsBox";
  FARPROC procInstance = 0;  // 0: MakeProcInstance(TESTDLGPROC)
  bool useProcInstance = false;
  // The dialog procedure, after the session has recorded the message. Without one:
  // TRUE for WM_INITDIALOG, FALSE for everything else (no command ends the dialog).
  std::function<BOOL(HWND, WORD, WORD, LONG)> proc;
  std::function<void(HWND dialog)> look;
  // Before the dialog is made (to register a class of control that its template uses).
  std::function<void(HINSTANCE)> prepare;
  // The procedure of the windows of such a class, which TESTWNDPROC serves too.
  std::function<LONG(HWND, WORD, WORD, LONG)> controlProc;

  // What happened.
  bool opened = false;  // DialogBox returned
  SHORT result = -2;
  HWND owner = 0, dialog = 0;
  bool initDialogSeen = false;
  std::vector<Command> commands;
  int ownerPaintsInside = 0;  // WM_PAINT for the owner while DialogBox ran
  int ownerKeysInside = 0;    // key messages that reached the owner meanwhile
  size_t windowsBefore = 0, windowsAfter = 0;
  bool ownerEnabledAfter = false, ownerActiveAfter = false, ownerFocusedAfter = false;
  harness::Run run;
};

inline void RunSession(Session& s, const std::string& script) {
  bool inside = false;
  harness::testDialogProc = [&s](HWND h, WORD m, WORD w, LONG l) -> BOOL {
    if (m == WM_INITDIALOG) {
      s.initDialogSeen = true;
      s.dialog = h;
    }
    if (m == WM_COMMAND) s.commands.push_back({w, HIWORD(l), LOWORD(l) == GetDlgItem(h, static_cast<SHORT>(w))});
    if (s.proc) return s.proc(h, m, w, l);
    return m == WM_INITDIALOG;
  };
  HINSTANCE instance = 0;
  harness::testWindowProc = [&](HWND h, WORD m, WORD w, LONG l) -> LONG {
    if (s.controlProc && h != s.owner && s.owner) return s.controlProc(h, m, w, l);
    switch (m) {
      case kOpen: {
        s.owner = h;
        if (s.prepare) s.prepare(instance);
        FARPROC thunk = s.useProcInstance ? s.procInstance : MakeProcInstance(harness::TESTDLGPROC, instance);
        s.windowsBefore = examine::AllWindows().size();
        inside = true;
        s.result = DialogBox(instance, s.templateName, h, thunk);
        inside = false;
        s.opened = true;
        s.windowsAfter = examine::AllWindows().size();
        if (std::optional<examine::WindowInfo> o = examine::Describe(h)) {
          s.ownerEnabledAfter = o->enabled;
          s.ownerActiveAfter = GetActiveWindow() == h;
          s.ownerFocusedAfter = GetFocus() == h;
        }
        return 0;
      }
      case kLook:
        if (s.look) s.look(s.dialog);
        return 0;
      case kClose:
        DestroyWindow(h);
        return 0;
      case WM_PAINT:
        if (inside) ++s.ownerPaintsInside;
        break;
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_CHAR:
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
      case WM_SYSCHAR:
        if (inside) ++s.ownerKeysInside;
        break;
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
      default:
        break;
    }
    return DefWindowProc(h, m, w, l);
  };
  s.run = harness::RunProgram(kOpenLine + script + kCloseLine, [&](HINSTANCE i) {
    instance = i;
    return harness::RunTestWindow(i);
  });
  harness::testDialogProc = nullptr;
  harness::testWindowProc = nullptr;
}

// The id of the control that has the focus, -1000 when the focus is elsewhere.
inline int FocusedId(HWND dialog) {
  HWND f = GetFocus();
  std::optional<examine::WindowInfo> w = examine::Describe(f);
  if (!w || w->parent != dialog) return -1000;
  return static_cast<SHORT>(w->id);
}

// A dialog template in the window system's format (see kernel/resource.h).
struct ItemSpec {
  int16_t x, y, cx, cy;
  uint16_t id;
  uint32_t style;
  std::string className;  // "button" and "static" are stored as their codes
  std::string text;
};

inline std::vector<uint8_t> DialogTemplateBytes(uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                                const std::string& caption, const std::vector<ItemSpec>& items) {
  std::vector<uint8_t> b;
  auto u8 = [&](unsigned v) { b.push_back(static_cast<uint8_t>(v)); };
  auto u16 = [&](unsigned v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  auto z = [&](const std::string& t) {
    b.insert(b.end(), t.begin(), t.end());
    u8(0);
  };
  u32(style);
  u8(static_cast<unsigned>(items.size()));
  for (int16_t v : {x, y, cx, cy}) u16(static_cast<uint16_t>(v));
  z("");
  z("");
  z(caption);
  for (const ItemSpec& i : items) {
    for (int16_t v : {i.x, i.y, i.cx, i.cy}) u16(static_cast<uint16_t>(v));
    u16(i.id);
    u32(i.style);
    if (i.className == "button") u8(kernel::kClassButton);
    else if (i.className == "static") u8(kernel::kClassStatic);
    else z(i.className);
    z(i.text);
    u8(0);
  }
  return b;
}

// A resource image holding one dialog template under `name`.
inline std::vector<uint8_t> ImageWithDialog(const std::string& name, std::vector<uint8_t> bytes) {
  return restest::MakeImage({{kernel::ResourceType::Dialog, 0, name,
                              kernel::kResourceMoveable | kernel::kResourcePure | kernel::kResourceDiscardable,
                              std::move(bytes)}});
}

}  // namespace dlgtest

#endif
