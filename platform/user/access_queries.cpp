// The accessibility door's queries (platform/access_door.h): what user/ keeps, written
// into the bridge's records at the moment it asks, and the one call that acts, a click.
#include <algorithm>
#include <cstring>

#include "platform/access_door.h"
#include "platform/gdi/dc.h"
#include "platform/screen/screen_backend.h"
#include "platform/user/frame.h"
#include "platform/user/internal.h"
#include "platform/user/menu.h"
#include "platform/user/menutrack.h"
#include "platform/user/popupmenu.h"
#include "platform/user/window.h"

namespace user {

namespace {

using access_door::Box;
using access_door::ControlKind;

// Every empty rectangle becomes the same default Box, wherever it lay.
Box ToBox(const gdi::Rect& r) { return r.empty() ? Box{} : Box{r.left, r.top, r.right, r.bottom}; }

// Cuts the text to fit and always ends it with a zero: ten characters into a size of 8 leave seven
// and the zero. A size of 0 writes nothing.
void CopyText(const std::string& from, char* to, size_t size) {
  if (!size) return;
  size_t n = std::min(from.size(), size - 1);
  std::memcpy(to, from.data(), n);
  to[n] = 0;
}

// Returns the full count even when fewer fit, so the caller can tell that its array was too small:
// five handles with a max of 3 write three and return 5.
size_t CopyHandles(const std::vector<HWND>& from, uint16_t* out, size_t max) {
  for (size_t i = 0; i < from.size() && i < max; ++i) out[i] = from[i];
  return from.size();
}

// The `system` test keeps a class of the same name that was registered otherwise from passing for
// the built-in one.
bool HasClass(const Window& w, const char* name) {
  return w.windowClass && w.windowClass->system && w.windowClass->name == name;
}

// The kind is worked out afresh at each query, since BM_SETSTYLE can change the low four style
// bits while the window lives.
ControlKind ControlOf(const Window& w) {
  if (IsTopLevel(w)) return ControlKind::None;
  if (HasClass(w, "button")) {
    switch (w.style & 0x0F) {
      case BS_PUSHBUTTON: return ControlKind::PushButton;
      case BS_DEFPUSHBUTTON: return ControlKind::DefaultPushButton;
      case BS_RADIOBUTTON: return ControlKind::RadioButton;
      default: return ControlKind::Other;
    }
  }
  if (HasClass(w, "static")) return (w.style & 0x0F) == SS_ICON ? ControlKind::Icon : ControlKind::Label;
  return ControlKind::Other;
}

// A window counts as shown only if it and each ancestor up to its top-level window are visible;
// the walk stops there and does not go on to that window's own parent.
bool ShownAll(const Window& w) {
  for (const Window* p = &w; p; p = IsTopLevel(*p) ? nullptr : Find(p->parent))
    if (!p->visible) return false;
  return true;
}

size_t Windows(uint16_t* out, size_t max) { return CopyHandles(AllWindows(), out, max); }

size_t Children(uint16_t hwnd, uint16_t* out, size_t max) {
  const Window* w = Find(hwnd);
  return w ? CopyHandles(w->children, out, max) : 0;
}

bool Describe(uint16_t hwnd, access_door::WindowRecord* out) {
  const Window* w = Find(hwnd);
  // A window already being destroyed can still be found, but is refused here, before `out` is
  // touched.
  if (!w || w->destroying) return false;
  access_door::WindowRecord& r = *out;
  r = {};
  r.hwnd = w->hwnd;
  r.parent = w->parent;
  r.owner = w->owner;
  r.menu = w->menu;
  r.systemMenu = w->systemMenu;
  r.style = w->style;
  r.topLevel = IsTopLevel(*w);
  r.popupMenu = IsPopupMenu(*w);
  r.dialog = w->slots.dialog != nullptr;
  r.visible = ShownAll(*w);
  r.window = r.visible ? ToBox(WindowRectOnScreen(*w)) : Box{};
  r.client = r.visible ? ToBox(ClientRectOnScreen(*w)) : Box{};
  // LayoutFrame measures from the window's own corner, so its boxes are moved by the window's
  // position to get screen coordinates.
  if (r.visible && r.topLevel) {
    FrameLayout l = LayoutFrame(*w);
    r.menuBar = ToBox(l.menuBar.offset(w->rect.left, w->rect.top));
    r.systemBox = ToBox(l.systemBox.offset(w->rect.left, w->rect.top));
  }
  r.enabled = w->enabled;
  r.active = r.topLevel && ActiveWindow() == w->hwnd;
  r.focused = GetFocus() == w->hwnd;
  const Window* owner = Find(w->owner);
  // Modality is inferred from the owner: a dialog counts as modal while its owner exists and is
  // disabled.
  r.modal = r.dialog && owner && !owner->enabled;
  r.control = ControlOf(*w);
  r.checked = r.control == ControlKind::RadioButton && w->slots.button.checked;
  CopyText(w->title, r.title, sizeof r.title);
  return true;
}

// Where each item of `menu` is shown on the screen: a menu bar's items in their window's
// bar, the open pop-up's items in it; empty boxes elsewhere.
std::vector<Box> ShownBoxes(const Menu& menu) {
  // One box for each item, in the same order, so that MenuItems can use one index for both.
  std::vector<Box> boxes(menu.items.size());
  for (HWND h : Stacking()) {
    const Window* w = Find(h);
    if (!w || w->menu != menu.handle || !w->visible) continue;
    gdi::Rect bar = LayoutFrame(*w).menuBar;
    std::vector<gdi::Rect> rects = MenuBarItemRects(*w, bar);
    // Each rectangle is clipped to the bar while both are still relative to the window, and only
    // then moved to the screen; an item wholly outside the bar gets an empty box.
    for (size_t i = 0; i < rects.size() && i < boxes.size(); ++i)
      boxes[i] = ToBox(rects[i].intersect(bar).offset(w->rect.left, w->rect.top));
    return boxes;
  }
  // Reached only when no visible window has this menu as its bar.
  HWND popup = OpenPopupWindow();
  if (popup && PopupMenuOf(popup) == menu.handle)
    for (size_t i = 0; i < boxes.size(); ++i) boxes[i] = ToBox(PopupItemRectOnScreen(popup, static_cast<int>(i)));
  return boxes;
}

size_t MenuItems(uint16_t handle, access_door::MenuItemRecord* out, size_t max) {
  const Menu* m = FindMenu(handle);
  if (!m) return 0;
  std::vector<Box> boxes = ShownBoxes(*m);
  for (size_t i = 0; i < m->items.size() && i < max; ++i) {
    const MenuItem& item = m->items[i];
    out[i] = {};
    out[i].flags = item.flags;
    out[i].id = item.id;
    out[i].popup = item.popup;
    out[i].box = boxes[i];
    CopyText(item.text, out[i].text, sizeof out[i].text);
  }
  return m->items.size();
}

// Returns the whole length, without the final zero, so a result of `size` or more means the copy
// was cut.
size_t ClientText(uint16_t hwnd, char* out, size_t size) {
  const std::string& text = gdi::LastClientText(hwnd);
  CopyText(text, out, size);
  return text.size();
}

// Both outputs are written even when no pop-up is open, as 0 and kNoItem.
uint16_t OpenPopup(uint16_t* menu, int32_t* selected) {
  HWND popup = OpenPopupWindow();
  *menu = popup ? PopupMenuOf(popup) : 0;
  *selected = popup ? PopupSelection(popup) : kNoItem;
  return popup;
}

uint16_t Focus() { return GetFocus(); }

uint16_t MenuOwner() { return MenuTrackingOwner(); }

uint16_t WindowAt(int32_t x, int32_t y) { return WindowAtPoint(x, y); }

// The window whose menu bar or system menu holds `menu`, at any depth of pop-ups;
// whether it is the system menu's.
HWND OwnerOfMenu(HMENU menu, bool& system) {
  for (HWND h : AllWindows()) {
    const Window* w = Find(h);
    if (!w || !IsTopLevel(*w)) continue;
    for (HMENU root : {w->menu, w->systemMenu}) {
      if (!root) continue;
      // Breadth first through the pop-ups below the root.
      std::vector<HMENU> open = {root};
      // Goes by index because the list grows during the walk, which could invalidate iterators. A
      // root A holding pop-ups B and C is visited as A, B, C, then whatever hangs below B and C.
      for (size_t k = 0; k < open.size(); ++k) {
        if (open[k] == menu) {
          // `system` is written only on a match, so the caller sets it beforehand.
          system = root == w->systemMenu;
          return h;
        }
        if (const Menu* m = FindMenu(open[k]))
          for (const MenuItem& item : m->items)
            if (item.popup) open.push_back(item.popup);
      }
    }
  }
  return 0;
}

// Plays a mouse click at the control's centre through the input queue, so the control handles it
// as it would a real one. True means the input was queued, not that the control has acted on it.
bool ClickControl(HWND hwnd) {
  const Window* w = Find(hwnd);
  if (!w || !ShownAll(*w) || !w->enabled) return false;
  gdi::Rect r = WindowRectOnScreen(*w);
  screen::InputEvent e;
  // With left 100 and width 51 this is 125, a point inside the control.
  e.x = r.left + r.width() / 2;
  e.y = r.top + r.height() / 2;
  e.window = TopLevelOf(hwnd)->hwnd;
  e.time = CurrentTime();
  // The order matters: a button reports a click only when the release follows a press it has seen,
  // both over it.
  e.kind = screen::InputEvent::Kind::MouseMove;
  QueueInput(e);
  e.kind = screen::InputEvent::Kind::ButtonDown;
  QueueInput(e);
  e.kind = screen::InputEvent::Kind::ButtonUp;
  QueueInput(e);
  return true;
}

bool ClickMenuItem(HMENU handle, int index) {
  const Menu* m = FindMenu(handle);
  if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return false;
  const MenuItem& item = m->items[index];
  // Separators and items that open a pop-up have no command to send, and greyed or disabled ones
  // must not send theirs.
  if (item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP)) return false;
  bool system = false;
  HWND owner = OwnerOfMenu(handle, system);
  const Window* w = Find(owner);
  if (!w || !w->enabled) return false;
  // Items anywhere below the system menu go out as WM_SYSCOMMAND, the rest as WM_COMMAND.
  ChooseMenuCommand(owner, system ? WM_SYSCOMMAND : WM_COMMAND, item.id);
  return true;
}

// `handle` is a window for Control and a menu for MenuCommand; `index` counts only for the latter.
bool Click(access_door::ClickTarget target, uint16_t handle, int32_t index) {
  switch (target) {
    case access_door::ClickTarget::Control: return ClickControl(handle);
    case access_door::ClickTarget::MenuCommand: return ClickMenuItem(handle, index);
  }
  return false;
}

// A single listener is kept, so a new one replaces the last.
void Listen(access_door::Listener listener) { access_door::listener = listener; }

size_t ScreenBusAddress(char* out, size_t size) { return screen::Backend().accessibilityBusAddress(out, size); }

// The functions above are local to this file, so this table is how the rest of the program reaches
// them. Designated initializers must follow the order in which the struct declares its fields.
const access_door::AccessQueries kQueries = {
    .windows = Windows,
    .children = Children,
    .describe = Describe,
    .menuItems = MenuItems,
    .clientText = ClientText,
    .openPopup = OpenPopup,
    .focus = Focus,
    .menuOwner = MenuOwner,
    .windowAt = WindowAt,
    .click = Click,
    .listen = Listen,
    .screenBusAddress = ScreenBusAddress,
};

}  // namespace

}  // namespace user

namespace access_door {

// The table is a constant with static lifetime, so callers may keep the reference.
const AccessQueries& Queries() { return user::kQueries; }

}  // namespace access_door
