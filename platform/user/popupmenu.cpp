/*
 * Lays out, shows, paints and hit-tests the window in which a pop-up menu appears. An owner's
 * window is made once, then shown and hidden again for later menus, with the current menu and
 * selected item held in its slots. Painting, sizing, invalidating and hit testing take their
 * rectangles from PopupItemRects, which measures afresh at each call, so they agree on where an
 * item lies. ShowPopupMenu fills the slots and HidePopupMenu clears them, after which lookups find
 * no menu and no selection.
 */
#include "platform/user/popupmenu.h"

#include <algorithm>

#include "platform/access_door.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/scale.h"
#include "platform/screen/screen_backend.h"
#include "platform/user/frame.h"
#include "platform/user/internal.h"
#include "platform/user/menu.h"
#include "platform/user/menutrack.h"
#include "platform/user/metrics.h"
#include "platform/user/window.h"

namespace user {

namespace {

constexpr const char* kClassName = "#menu";
constexpr DWORD kPopupStyle = WS_POPUP | WS_BORDER;

// The check mark at 96 dots per inch, drawn in the text colour in the column left of
// the text.
constexpr const char* kCheckMark[] = {
    "       ##",
    "      ## ",
    "##   ##  ",
    " ## ##   ",
    "  ###    ",
    "   #     ",
};
// Columns and rows of kCheckMark; they must change with it, since FillPattern is given these
// numbers along with the strings.
constexpr int kCheckWidth = 9;
constexpr int kCheckHeight = 6;

bool IsPopup(const Window* w) { return w && w->windowClass && w->windowClass->name == kClassName; }

// The slots below are read through this check, so a handle that is gone or belongs to another
// class gives null.
Window* FindPopup(HWND popup) {
  Window* w = Find(popup);
  return IsPopup(w) ? w : nullptr;
}

// Centred in the check column of `item`.
void DrawCheckMark(gdi::DeviceContext& dc, const gdi::Rect& item) {
  const int width = gdi::Scaled(kCheckWidth), height = gdi::Scaled(kCheckHeight);
  // At 96 dots per inch the mark starts (16 - 9) / 2 + 1 = 4 pixels into the column and leaves 3
  // before the text.
  gdi::FillPattern(dc, item.left + (PopupCheckColumn() - width) / 2 + gdi::Scaled(1),
                   item.top + (item.height() - height) / 2, kCheckMark, kCheckWidth, kCheckHeight, width, height,
                   kMenuText);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  // Looked up only after BeginPaint, which sends messages of its own while it runs.
  Window* w = FindPopup(hwnd);
  gdi::DeviceContext* dc = gdi::LookupContext(hdc);
  Menu* m = w ? FindMenu(w->slots.popupMenu.menu) : nullptr;
  if (dc && m) {
    gdi::FillSolid(*dc, {0, 0, w->client.width(), w->client.height()}, kMenuColor);
    std::vector<gdi::Rect> rects = PopupItemRects(m->handle);
    const int selected = w->slots.popupMenu.selected;
    const int textHeight = gdi::SystemFontMetrics().height;
    for (size_t i = 0; i < rects.size(); ++i) {
      const MenuItem& item = m->items[i];
      const gdi::Rect& r = rects[i];
      if (item.flags & MF_SEPARATOR) {
        int mid = r.top + r.height() / 2;
        gdi::FillSolid(*dc, {r.left, mid, r.right, mid + gdi::LineWidth()}, kWindowFrame);
        continue;
      }
      if (item.flags & MF_CHECKED) DrawCheckMark(*dc, r);
      bool gray = (item.flags & MF_GRAYED) != 0;
      gdi::DrawTextLine(*dc, r.left + PopupCheckColumn(), r.top + (r.height() - textHeight) / 2, item.text.c_str(),
                        static_cast<int>(item.text.size()), gray ? kGrayText : kMenuText, kMenuColor, false);
      // Inverted last, so that the text and check mark already drawn turn over with the
      // background.
      if (static_cast<int>(i) == selected) gdi::InvertRect(*dc, r);
    }
  }
  EndPaint(hwnd, &ps);
}

LONG PopupMenuProc(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // A nonzero answer also keeps BeginPaint from filling with the class brush.
      return 1;  // the paint fills every pixel
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

std::vector<HWND> popupWindows;  // every pop-up menu window made, one for each owner

// The owner's pop-up menu window, made on first use. One a window is enough, since only
// one menu is open at a time, and keeping it spends no window handle on each menu.
HWND PopupWindowOf(HWND owner) {
  // Those destroyed with their owners are forgotten first.
  std::erase_if(popupWindows, [](HWND h) { return !FindPopup(h); });
  // Find cannot give null here, as the dead handles were dropped just above.
  for (HWND h : popupWindows)
    if (Find(h)->owner == owner) return h;
  RegisterSystemClass(kClassName, 0, PopupMenuProc, ClassRole::PopupMenu);
  Window* o = Find(owner);
  HWND h = CreateWindow(kClassName, "", kPopupStyle, 0, 0, 0, 0, owner, 0, o ? o->instance : 0, nullptr);
  // A failed creation is not listed, so the next call tries again.
  if (h) popupWindows.push_back(h);
  return h;
}

// An index out of range, kNoItem included, marks nothing.
void InvalidateItem(Window& w, int item) {
  std::vector<gdi::Rect> rects = PopupItemRects(w.slots.popupMenu.menu);
  if (item >= 0 && item < static_cast<int>(rects.size())) InvalidateClient(w, &rects[item], false);
}

}  // namespace

// Rectangles are relative to the client area and match the menu's items index for index; the
// window size adds the border. With a font 16 high at 96 dots per inch, text, separator, text
// gives rows 0-18, 18-25 and 25-43; a widest text of 50 makes them 16 + 50 + 16 = 82 wide.
std::vector<gdi::Rect> PopupItemRects(HMENU menu, int* windowWidth, int* windowHeight) {
  std::vector<gdi::Rect> rects;
  Menu* m = FindMenu(menu);
  int textWidth = 0, y = 0;
  if (m) {
    for (const MenuItem& item : m->items) {
      int h = (item.flags & MF_SEPARATOR) ? PopupSeparatorHeight() : PopupItemHeight();
      rects.push_back({0, y, 0, y + h});
      y += h;
      if (!(item.flags & MF_SEPARATOR))
        textWidth = std::max(textWidth, gdi::TextWidth(item.text.c_str(), static_cast<int>(item.text.size())));
    }
  }
  int width = PopupCheckColumn() + textWidth + PopupRightPadding();
  // The common width is known only once every text has been measured.
  for (gdi::Rect& r : rects) r.right = width;
  int border = MetricsFor(kPopupStyle, 0).border;
  if (windowWidth) *windowWidth = width + 2 * border;
  if (windowHeight) *windowHeight = y + 2 * border;
  return rects;
}

HWND ShowPopupMenu(HWND owner, HMENU menu, const gdi::Rect& anchor) {
  if (!FindMenu(menu)) return 0;
  HWND popup = PopupWindowOf(owner);
  Window* w = Find(popup);
  if (!w) return 0;
  // At the density of the window it opens from.
  w->dpi = DpiOf(owner);
  // Must precede the measuring, whose lengths depend on the density.
  DensityScope density(popup);
  int width = 0, height = 0;
  PopupItemRects(menu, &width, &height);
  gdi::Rect s = screen::Backend().screenRect();
  // On a screen 0 to 800, a menu 200 wide anchored at 700 moves left to 600; one wider than the
  // screen keeps its left edge visible.
  int x = std::max(std::min(anchor.left, s.right - width), s.left);
  int y = anchor.bottom;
  if (y + height > s.bottom) {
    int above = anchor.top - height;
    // Above the anchor if it fits there, else against the screen's bottom, but never starting
    // above its top.
    y = above >= s.top ? above : std::max(s.top, s.bottom - height);
  }
  // Set before the window is shown, because painting reads the menu from here.
  w->slots.popupMenu.menu = menu;
  w->slots.popupMenu.selected = kNoItem;
  w->anchor = anchor;
  SetWindowRect(popup, {x, y, x + width, y + height});
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  UpdateWindow(popup);
  access_door::Tell(access_door::Change::MenuOpened, popup);
  return popup;
}

void HidePopupMenu(HWND popup) {
  Window* w = FindPopup(popup);
  if (!w) return;
  // Told first, while PopupMenuOf still gives the menu that is closing.
  access_door::Tell(access_door::Change::MenuClosed, popup);
  ShowWindow(popup, SW_HIDE);
  w->slots.popupMenu.menu = 0;
  w->slots.popupMenu.selected = kNoItem;
}

HMENU PopupMenuOf(HWND popup) {
  Window* w = FindPopup(popup);
  return w ? w->slots.popupMenu.menu : 0;
}

int PopupSelection(HWND popup) {
  Window* w = FindPopup(popup);
  return w ? w->slots.popupMenu.selected : kNoItem;
}

void SetPopupSelection(HWND popup, int item) {
  Window* w = FindPopup(popup);
  // Choosing the same item again neither repaints nor tells anyone.
  if (!w || w->slots.popupMenu.selected == item) return;
  InvalidateItem(*w, w->slots.popupMenu.selected);
  w->slots.popupMenu.selected = item;
  InvalidateItem(*w, item);
  access_door::Tell(access_door::Change::MenuSelected, popup, item);
}

// Counts the border as inside, where PopupItemAt finds no item.
bool PopupContains(HWND popup, int x, int y) {
  Window* w = FindPopup(popup);
  return w && w->visible && w->rect.contains(x, y);
}

// Grayed items are returned like others, so the caller must check their flags; separators give
// kNoItem.
int PopupItemAt(HWND popup, int x, int y) {
  Window* w = FindPopup(popup);
  Menu* m = w ? FindMenu(w->slots.popupMenu.menu) : nullptr;
  if (!m || !w->visible) return kNoItem;
  gdi::Rect client = ClientRectOnScreen(*w);
  std::vector<gdi::Rect> rects = PopupItemRects(m->handle);
  for (size_t i = 0; i < rects.size(); ++i)
    if (rects[i].offset(client.left, client.top).contains(x, y))
      return (m->items[i].flags & MF_SEPARATOR) ? kNoItem : static_cast<int>(i);
  return kNoItem;
}

// Empty when the item is out of range or no menu is shown.
gdi::Rect PopupItemRectOnScreen(HWND popup, int item) {
  Window* w = FindPopup(popup);
  if (!w) return {};
  std::vector<gdi::Rect> rects = PopupItemRects(w->slots.popupMenu.menu);
  if (item < 0 || item >= static_cast<int>(rects.size())) return {};
  gdi::Rect client = ClientRectOnScreen(*w);
  return rects[item].offset(client.left, client.top);
}

}  // namespace user
