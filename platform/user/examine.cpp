// The examine door (platform/examine.h): copies of what user/ keeps, and the client
// text that gdi/ notes. The frame's measures, which need no window, are in
// examine_metrics.cpp.
#include "platform/examine.h"

#include "platform/gdi/dc.h"
#include "platform/kernel/names.h"
#include "platform/user/frame.h"
#include "platform/user/internal.h"
#include "platform/user/menu.h"
#include "platform/user/menutrack.h"
#include "platform/user/metrics.h"
#include "platform/user/popupmenu.h"
#include "platform/user/window.h"

namespace examine {

// A snapshot: later changes to the window do not reach it, so a caller describes the window again
// after each step. A handle that Find does not know gives nullopt.
std::optional<WindowInfo> Describe(HWND hwnd) {
  const user::Window* w = user::Find(hwnd);
  if (!w) return std::nullopt;
  WindowInfo i;
  i.hwnd = w->hwnd;
  i.title = w->title;
  // Without a class the class fields keep the values WindowInfo starts with.
  if (const user::WindowClass* c = w->windowClass) {
    i.className = c->name;
    i.classIcon = c->icon;
    i.classCursor = c->cursor;
    i.classBackground = c->background;
  }
  i.popupMenu = user::IsPopupMenu(*w);
  i.procedure = w->proc;
  i.style = w->style;
  i.topLevel = user::IsTopLevel(*w);
  i.parent = w->parent;
  i.owner = w->owner;
  i.id = w->id;
  // For a child this is relative to the parent's client area; screenRect is the same rectangle on
  // the screen.
  i.rect = w->rect;
  i.screenRect = user::WindowRectOnScreen(*w);
  i.clientOnScreen = user::ClientRectOnScreen(*w);
  if (w->surface) i.surfaceArea = w->surface->area;
  i.visible = w->visible;
  i.enabled = w->enabled;
  i.menu = w->menu;
  i.menuBarLines = w->menuBarLines;
  i.systemMenu = w->systemMenu;
  i.children = w->children;
  return i;
}

std::vector<HWND> AllWindows() { return user::AllWindows(); }
std::vector<HWND> TopLevelWindows() { return user::Stacking(); }
HWND MainWindow() { return user::MainWindow(); }
HWND ActiveWindow() { return user::ActiveWindow(); }
HWND CaptureWindow() { return user::CaptureWindow(); }

// An unknown menu gives the same empty list as a menu without items.
std::vector<MenuItemInfo> MenuItems(HMENU menu) {
  std::vector<MenuItemInfo> items;
  if (const user::Menu* m = user::FindMenu(menu))
    for (const user::MenuItem& item : m->items) items.push_back({item.flags, item.id, item.text, item.popup});
  return items;
}

std::vector<gdi::Rect> MenuBarItemRects(HWND hwnd) {
  const user::Window* w = user::Find(hwnd);
  if (!w) return {};
  gdi::Rect bar = user::LayoutFrame(*w).menuBar;
  std::vector<gdi::Rect> rects = user::MenuBarItemRects(*w, bar);
  for (gdi::Rect& r : rects) {
    // The layout is relative to the window's corner. With a bar across 4..196 and the window's
    // left at 100, an item at 180..230 is cut to 180..196 and returned as 280..296.
    r = r.intersect(bar);
    // An item cut away entirely stays in the list as an empty rectangle, so the items after it
    // keep their indexes.
    if (!r.empty()) r = r.offset(w->rect.left, w->rect.top);
  }
  return rects;
}

gdi::Rect SystemMenuBoxRect(HWND hwnd) {
  const user::Window* w = user::Find(hwnd);
  if (!w) return {};
  // Without a system-menu box the result is empty but still moved to the window's corner, so test
  // it with empty(), not against zeros.
  return user::LayoutFrame(*w).systemBox.offset(w->rect.left, w->rect.top);
}

gdi::Rect CaptionRect(HWND hwnd) {
  const user::Window* w = user::Find(hwnd);
  if (!w) return {};
  return user::LayoutFrame(*w).caption.offset(w->rect.left, w->rect.top);
}

bool MenuIsOpen() { return user::MenuIsOpen(); }

// A selected system-menu box reads the same as no selection; only indexes from 0 up come through.
std::optional<int> SelectedMenuBarItem(HWND hwnd) {
  int selected = user::SelectedBarItem(hwnd);
  if (selected < 0) return std::nullopt;  // kNoItem or kSystemBox
  return selected;
}

// Separators never match, and of several items with the same text the first is taken.
std::optional<gdi::Rect> OpenMenuItemRect(const std::string& text) {
  HWND popup = user::OpenPopupWindow();
  const user::Menu* m = user::FindMenu(user::PopupMenuOf(popup));
  if (!popup || !m) return std::nullopt;
  for (size_t i = 0; i < m->items.size(); ++i)
    if (!(m->items[i].flags & MF_SEPARATOR) && kernel::SameNameIgnoringCase(m->items[i].text, text.c_str()))
      return user::PopupItemRectOnScreen(popup, static_cast<int>(i));
  return std::nullopt;
}

const std::string& LastClientText(HWND hwnd) { return gdi::LastClientText(hwnd); }

POINT CursorPosition() { return user::CursorPosition(); }

// The handle only has to exist: the size does not depend on the window or its style.
std::optional<Size> MinTrackSize(HWND hwnd) {
  const user::Window* w = user::Find(hwnd);
  if (!w) return std::nullopt;
  return Size{user::MinTrackWidth(), user::MinTrackHeight()};
}

void SetClientSize(HWND hwnd, int width, int height) { user::SetClientSize(hwnd, width, height); }

// Changes this one window and leaves its class alone. The caller keeps the returned procedure to
// put it back later; for an unknown window nothing is changed.
WNDPROC ReplaceWindowProc(HWND hwnd, WNDPROC proc) {
  user::Window* w = user::Find(hwnd);
  if (!w) return nullptr;
  WNDPROC had = w->proc;
  w->proc = proc;
  return had;
}

}  // namespace examine
