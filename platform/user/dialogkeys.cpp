// The keyboard interface of dialogs: Tab and Shift+Tab move among the tab stops, the
// arrow keys within a group (clicking the radio button they land on), Enter gives the
// default push button's command (IDOK when there is none) and Escape IDCANCEL. Space
// and every other key go on to the focused control.
#include <vector>

#include "platform/user/dialog.h"
#include "platform/user/internal.h"

namespace user {

namespace {

bool CanTakeFocus(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && w->visible && w->enabled;
}

LONG DialogCode(HWND control) { return control ? SendMessage(control, WM_GETDLGCODE, 0, 0) : 0; }

// The control of the dialog that holds the focus (the focus may be on a window inside
// it), or 0.
HWND FocusedControl(HWND dialog) {
  for (Window* w = Find(GetFocus()); w && !IsTopLevel(*w); w = Find(w->parent))
    if (w->parent == dialog) return w->hwnd;
  return 0;
}

// The next (or previous) control after `from` in `controls`, going round, that `ok`
// accepts; 0 when there is none. `from` < 0 starts before the first.
template <class Ok>
HWND Step(const std::vector<HWND>& controls, int from, bool forward, Ok ok) {
  int n = static_cast<int>(controls.size());
  if (n == 0) return 0;
  for (int i = 1; i <= n; ++i) {
    int at = forward ? from + i : from - i;
    if (from < 0 && !forward) at = n - i;
    at = ((at % n) + n) % n;
    if (ok(controls[at])) return controls[at];
  }
  return 0;
}

int IndexOf(const std::vector<HWND>& controls, HWND hwnd) {
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i] == hwnd) return static_cast<int>(i);
  return -1;
}

bool IsGroupStart(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (w->style & WS_GROUP);
}

void MoveInTab(const std::vector<HWND>& controls, HWND current, bool forward) {
  HWND next = Step(controls, IndexOf(controls, current), forward, [](HWND c) {
    return CanTakeFocus(c) && (Find(c)->style & WS_TABSTOP);
  });
  if (next) SetFocus(next);
}

// The group of a control: from the control with WS_GROUP at or before it, up to the
// next control with WS_GROUP.
void MoveInGroup(HWND dialog, const std::vector<HWND>& controls, HWND current, bool forward) {
  int at = IndexOf(controls, current);
  if (at < 0) return;
  int first = at;
  while (first > 0 && !IsGroupStart(controls[first])) --first;
  int end = at + 1;
  while (end < static_cast<int>(controls.size()) && !IsGroupStart(controls[end])) ++end;
  std::vector<HWND> group(controls.begin() + first, controls.begin() + end);
  HWND next = Step(group, at - first, forward, [current](HWND c) {
    return c != current && CanTakeFocus(c) && !(DialogCode(c) & DLGC_STATIC);
  });
  if (!next) return;
  SetFocus(next);
  // A radio button that the arrows land on is clicked.
  if (DialogCode(next) & DLGC_RADIOBUTTON)
    if (Window* k = Find(next)) NotifyDialog(dialog, k->id, next, BN_CLICKED);
}

// Enter and Escape: the command of a button, unless that button is disabled.
void Command(HWND dialog, WORD id) {
  HWND control = GetDlgItem(dialog, static_cast<SHORT>(id));
  if (control && !Find(control)->enabled) return;
  NotifyDialog(dialog, id, control, BN_CLICKED);
}

}  // namespace

bool HandleDialogKey(HWND dialog, const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  Window* d = Find(dialog);
  DialogData* data = DialogDataOf(dialog);
  if (!d || !data) return false;
  HWND current = FocusedControl(dialog);
  LONG code = DialogCode(current);
  if (code & DLGC_WANTALLKEYS) return false;
  const std::vector<HWND> controls = d->children;
  switch (msg.wParam) {
    case VK_TAB:
      if (code & DLGC_WANTTAB) return false;
      MoveInTab(controls, current, !ShiftDown());
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (code & DLGC_WANTARROWS) return false;
      MoveInGroup(dialog, controls, current, msg.wParam == VK_RIGHT || msg.wParam == VK_DOWN);
      return true;
    case VK_RETURN:
      Command(dialog, data->defaultId ? data->defaultId : static_cast<WORD>(IDOK));
      return true;
    case VK_ESCAPE:
      Command(dialog, IDCANCEL);
      return true;
    default:
      return false;
  }
}

}  // namespace user
