// Modal dialogs: DialogBox builds a dialog and its controls from a template, runs it
// until EndDialog, and returns the result; and the calls that dialog procedures make
// on their controls.
#include "platform/user/dialog.h"

#include <algorithm>
#include <span>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/kernel/procinstance.h"
#include "platform/kernel/resource.h"
#include "platform/user/internal.h"
#include "platform/user/metrics.h"

namespace user {

namespace {

constexpr const char* kDialogClassName = "#dialog";
const WindowClass* dialogClass = nullptr;

// The data of the dialog being created, handed to its window at WM_NCCREATE so that
// the dialog procedure hears every message from the first on.
DialogData* creating = nullptr;

// The dialogs whose modal loops run, the innermost last. A dialog opened inside
// another (by a command posted to the owner, say) runs its loop inside the outer
// one's, which can only return once the inner one has.
std::vector<HWND> running;

// Dialog units: a quarter of the system font's average character width across, an
// eighth of its height down.
int UnitsToPixelsX(int units) { return units * gdi::SystemFontMetrics().aveCharWidth / 4; }
int UnitsToPixelsY(int units) { return units * gdi::SystemFontMetrics().height / 8; }

SHORT ToShort(int v) { return static_cast<SHORT>(std::clamp(v, -32768, 32767)); }

// What a dialog does with a message that its procedure leaves alone.
LONG DefaultDialogProc(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      gdi::DeviceContext* dc = gdi::LookupContext(wParam);
      Window* w = Find(hwnd);
      if (dc && w) gdi::FillSolid(*dc, {0, 0, w->client.width(), w->client.height()}, kDialogBackground);
      return 1;
    }
    case WM_ACTIVATE:
      // Another window is activated: the control with the focus is noted, to have it
      // again when the dialog is active once more.
      if (!wParam)
        if (DialogData* d = DialogDataOf(hwnd)) {
          HWND f = GetFocus();
          d->focusBefore = f != hwnd && IsSelfOrInside(hwnd, f) ? f : 0;
        }
      return 0;
    case WM_SETFOCUS: {
      // The dialog itself has no use for the focus: it goes back to the control that
      // had it before another window was active, else on to the first tab stop.
      DialogData* d = DialogDataOf(hwnd);
      HWND before = d ? d->focusBefore : 0;
      if (d) d->focusBefore = 0;
      Window* b = Find(before);
      if (b && b->visible && b->enabled && IsSelfOrInside(hwnd, before)) SetFocus(before);
      else if (HWND first = FirstTabStop(hwnd)) SetFocus(first);
      return 0;
    }
    case WM_CLOSE:
      // Closing a dialog is cancelling it.
      NotifyDialog(hwnd, IDCANCEL, GetDlgItem(hwnd, IDCANCEL), BN_CLICKED);
      return 0;
    case WM_INITDIALOG:
    case WM_COMMAND:
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// The dialog class's window procedure: the dialog procedure first, the default
// handling when it returns 0.
LONG DialogWindowProc(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  if (message == WM_NCCREATE && creating && !w->slots.dialog) {
    w->slots.dialog = creating;
    creating = nullptr;
  }
  DialogData* d = w->slots.dialog;
  BOOL handled = FALSE;
  if (d && d->proc) handled = d->proc(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // The data belongs to DialogBox, which outlives the window.
    if (Window* still = Find(hwnd)) still->slots.dialog = nullptr;
  }
  if (handled) return handled;
  return DefaultDialogProc(hwnd, message, wParam, lParam);
}

void RegisterDialogClasses() {
  if (!dialogClass) dialogClass = RegisterSystemClass(kDialogClassName, 0, DialogWindowProc);
  RegisterButtonClass();
  RegisterStaticClass();
}

// A window takes no keys while it or a window around it is disabled (the owner of a
// modal dialog).
bool TakesKeys(HWND hwnd) {
  for (Window* w = Find(hwnd); w; w = IsTopLevel(*w) ? nullptr : Find(w->parent))
    if (!w->enabled) return false;
  return Find(hwnd) != nullptr;
}

// Creates the dialog window and its controls; 0 (and nothing left behind) when a
// control cannot be made.
HWND CreateDialogFromTemplate(const kernel::DialogTemplate& t, HINSTANCE instance, HWND owner, DialogData& data) {
  // The template's position is that of the client area, from the owner's client area
  // (the screen's corner for a dialog without an owner, or with DS_ABSALIGN); its size
  // is the client area's.
  int originX = 0, originY = 0;
  Window* o = Find(owner);
  if (o && !(t.style & DS_ABSALIGN)) {
    gdi::Rect oc = ClientRectOnScreen(*o);
    originX = oc.left;
    originY = oc.top;
  }
  DWORD style = (t.style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
  FrameMetrics m = MetricsFor(style, 0);
  int left = originX + UnitsToPixelsX(t.x), top = originY + UnitsToPixelsY(t.y);
  int width = UnitsToPixelsX(t.cx), height = UnitsToPixelsY(t.cy);
  gdi::Rect rect{left - m.border, top - m.border - m.caption, left + width + m.border, top + height + m.border};

  creating = &data;
  HWND dialog = CreateWindow(kDialogClassName, t.caption.c_str(), style, ToShort(rect.left), ToShort(rect.top),
                             ToShort(rect.width()), ToShort(rect.height()), o ? owner : 0, 0, instance, nullptr);
  creating = nullptr;
  if (!dialog) return 0;

  for (const kernel::DialogItemTemplate& item : t.items) {
    HWND control = CreateWindow(item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                ToShort(UnitsToPixelsX(item.x)), ToShort(UnitsToPixelsY(item.y)),
                                ToShort(UnitsToPixelsX(item.cx)), ToShort(UnitsToPixelsY(item.cy)), dialog, item.id,
                                instance, nullptr);
    Window* k = control ? Find(control) : nullptr;
    if (!k || !Find(dialog)) {
      if (Find(dialog)) DestroyWindow(dialog);
      return 0;
    }
    if (data.defaultId == 0 && k->windowClass == FindClass("button") &&
        (item.style & 0x0F) == BS_DEFPUSHBUTTON)
      data.defaultId = item.id;
  }
  return dialog;
}

}  // namespace

bool LayOutDialogAt(HWND hwnd, int left, int top) {
  DialogData* d = DialogDataOf(hwnd);
  Window* w = Find(hwnd);
  if (!d || !d->layout || !w) return false;
  const kernel::DialogTemplate& t = *d->layout;
  FrameMetrics m = MetricsFor(w->style, 0);
  SetWindowRect(hwnd, {left, top, left + UnitsToPixelsX(t.cx) + 2 * m.border,
                       top + UnitsToPixelsY(t.cy) + 2 * m.border + m.caption});
  // The controls as the template made them, in its order; controls the procedure made
  // or destroyed since leave each to its own place.
  std::vector<HWND> controls = Find(hwnd) ? Find(hwnd)->children : std::vector<HWND>{};
  if (controls.size() != t.items.size()) return true;
  for (size_t i = 0; i < controls.size(); ++i) {
    const kernel::DialogItemTemplate& item = t.items[i];
    int x = UnitsToPixelsX(item.x), y = UnitsToPixelsY(item.y);
    SetWindowRect(controls[i], {x, y, x + UnitsToPixelsX(item.cx), y + UnitsToPixelsY(item.cy)});
  }
  return true;
}

DialogData* DialogDataOf(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || !dialogClass || w->windowClass != dialogClass) return nullptr;
  return w->slots.dialog;
}

HWND FirstTabStop(HWND dialog) {
  Window* d = Find(dialog);
  if (!d) return 0;
  for (HWND c : d->children) {
    Window* k = Find(c);
    if (k && k->visible && k->enabled && (k->style & WS_TABSTOP)) return c;
  }
  return 0;
}

void ClipToOwnPart(gdi::DeviceContext& dc, const Window& control) {
  Window* parent = Find(control.parent);
  if (!parent) return;
  int x = 0, y = 0;
  ClientOrigin(*parent, x, y);
  for (HWND c : parent->children) {
    if (c == control.hwnd) break;
    Window* k = Find(c);
    if (k && k->visible) dc.clip.subtract(k->rect.offset(x, y));
  }
}

void NotifyDialog(HWND dialog, WORD id, HWND control, WORD code) {
  SendMessage(dialog, WM_COMMAND, id, MAKELONG(control, code));
}

}  // namespace user

using namespace user;

SHORT DialogBox(HINSTANCE hInstance, LPCSTR templateName, HWND owner, FARPROC dialogProc) {
  DialogData data;
  data.proc = kernel::DialogProcOf(dialogProc);
  if (!data.proc || !templateName) return -1;
  std::span<const uint8_t> bytes = kernel::FindResource(kernel::ResourceType::Dialog, templateName);
  std::optional<kernel::DialogTemplate> t;
  if (bytes.empty() || !(t = kernel::ParseDialogTemplate(bytes))) return -1;

  RegisterDialogClasses();
  data.layout = &*t;
  HWND dialog = CreateDialogFromTemplate(*t, hInstance, owner, data);
  if (!dialog) return -1;

  // Nonzero: the window system gives the focus to the first tab stop; 0: the
  // procedure has placed it.
  HWND first = FirstTabStop(dialog);
  if (SendMessage(dialog, WM_INITDIALOG, first, 0) && Find(dialog) && !data.ended) SetFocus(first ? first : dialog);

  // The owner takes no input while the dialog runs.
  Window* top = TopLevelOf(owner);
  HWND ownerTop = top ? top->hwnd : 0;
  bool disabledOwner = ownerTop && top->enabled;
  if (disabledOwner) EnableWindow(ownerTop, FALSE);

  if (Find(dialog) && !data.ended) ShowWindow(dialog, SW_SHOWNORMAL);
  // The modal loop: everything else still runs (the owner's paint messages above all);
  // keys for a dialog go through its keyboard interface first, for this one and for
  // any dialog around it that the user has gone back to, so that each can be ended.
  running.push_back(dialog);
  while (!data.ended && Find(dialog)) {
    MSG msg;
    if (!NextModalMessage(&msg)) break;
    if (IsKeyMessage(msg.message)) {
      if (!TakesKeys(msg.hwnd)) continue;
      Window* keysFor = TopLevelOf(msg.hwnd);
      if (keysFor && DialogDataOf(keysFor->hwnd) && HandleDialogKey(keysFor->hwnd, msg)) continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  running.erase(std::find(running.begin(), running.end(), dialog));

  // The owner is enabled again before the dialog goes, so that it takes the activation.
  if (disabledOwner && Find(ownerTop)) EnableWindow(ownerTop, TRUE);
  bool wasActive = ActiveWindow() == dialog;
  if (Find(dialog)) DestroyWindow(dialog);
  // A dialog opened inside another gives the activation back to the outer one; the
  // last of them to go, back to the owner.
  HWND next = wasActive || !ActiveWindow() ? ActivationTarget(ownerTop) : 0;
  if (next && ActiveWindow() != next) Activate(next);
  // A dialog that went without EndDialog (its owner destroyed, the task quitting) ends
  // as cancelled.
  return data.ended ? data.result : 0;
}

void EndDialog(HWND dialog, SHORT result) {
  DialogData* d = DialogDataOf(dialog);
  if (!d) return;
  d->result = result;
  d->ended = true;
  // Its loop returns once the loops of the dialogs opened inside it have; until then
  // it is out of the way, and the dialog inside takes the activation.
  if (std::find(running.begin(), running.end(), dialog) != running.end() && running.back() != dialog)
    ShowWindow(dialog, SW_HIDE);
}

HWND GetDlgItem(HWND dialog, SHORT id) {
  Window* d = Find(dialog);
  if (!d) return 0;
  for (HWND c : d->children)
    if (Window* k = Find(c); k && k->id == static_cast<WORD>(id)) return c;
  return 0;
}

BOOL CheckDlgButton(HWND dialog, WORD id, WORD check) {
  HWND button = GetDlgItem(dialog, static_cast<SHORT>(id));
  if (!button) return FALSE;
  SendMessage(button, BM_SETCHECK, check, 0);
  return TRUE;
}

WORD IsDlgButtonChecked(HWND dialog, WORD id) {
  HWND button = GetDlgItem(dialog, static_cast<SHORT>(id));
  return button ? static_cast<WORD>(SendMessage(button, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, WORD firstId, WORD lastId, WORD checkId) {
  if (!Find(dialog)) return FALSE;
  for (int id = firstId; id <= lastId; ++id) CheckDlgButton(dialog, static_cast<WORD>(id), id == checkId);
  return TRUE;
}
