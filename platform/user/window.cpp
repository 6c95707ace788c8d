// The window table: creation, destruction, placement, visibility and stacking.
#include "platform/kernel/names.h"
#include "platform/user/window.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <optional>
#include <utility>

#include "platform/access_door.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/scale.h"
#include "platform/kernel/shared_class.h"
#include "platform/screen/screen_backend.h"
#include "platform/user/internal.h"
#include "platform/user/menu.h"
#include "platform/user/metrics.h"

namespace user {

namespace {

std::vector<std::unique_ptr<Window>> windows;  // index = handle - 1
std::vector<HWND> stacking;                    // top-level windows, bottom to top
std::vector<std::unique_ptr<WindowClass>> classes;
HWND activeWindow = 0;
HWND mainWindow = 0;
std::optional<std::pair<int, int>> lastDefaultPlace;  // this program's newest window placed by default

// Handles are 16-bit, so they are used again; but only after many others have been
// freed, so that a stale handle kept by somebody is unlikely to name a new window
// soon. A Window record is never freed, only cleared and used again, so a stale
// pointer never points at freed memory.
std::deque<HWND> freeHandles;
constexpr size_t kReuseAfter = 256;

HWND NewHandle() {
  if (freeHandles.size() > kReuseAfter || (windows.size() >= 0xFFFF && !freeHandles.empty())) {
    HWND h = freeHandles.front();
    freeHandles.pop_front();
    *windows[h - 1] = Window{};
    return h;
  }
  if (windows.size() >= 0xFFFF) return 0;
  windows.push_back(std::make_unique<Window>());
  return static_cast<HWND>(windows.size());
}

// The density scopes alive, the innermost last, and gdi's scale outside all of them
// (the screen's density), kept while one lives.
std::vector<HWND> densityScopes;
int outsideDpi = gdi::kBaseDpi;

void ApplyDensityScope() { gdi::SetDpi(densityScopes.empty() ? outsideDpi : DpiOf(densityScopes.back())); }

// The screen's density is `dpi` from now on, inside scopes as outside them.
void SetScreenDpi(int dpi) {
  gdi::SetDpi(dpi);  // which keeps it within gdi's range
  outsideDpi = gdi::Dpi();
  ApplyDensityScope();
}

screen::WindowKind KindOf(const Window& w) {
  if (IsPopupMenu(w)) return screen::WindowKind::Menu;
  if ((w.style & WS_POPUP) && w.owner) return screen::WindowKind::Dialog;
  return screen::WindowKind::Normal;
}

}  // namespace

// ---- lookups ------------------------------------------------------------------------

Window* Find(HWND hwnd) {
  if (hwnd == 0 || hwnd > windows.size()) return nullptr;
  Window* w = windows[hwnd - 1].get();
  return (w && w->hwnd) ? w : nullptr;
}

bool IsTopLevel(const Window& w) { return (w.style & WS_CHILD) == 0; }

bool IsPopupMenu(const Window& w) { return w.windowClass && w.windowClass->role == ClassRole::PopupMenu; }

Window* TopLevelOf(HWND hwnd) {
  Window* w = Find(hwnd);
  while (w && !IsTopLevel(*w)) w = Find(w->parent);
  return w;
}

bool IsSelfOrInside(HWND outer, HWND hwnd) {
  for (Window* w = Find(hwnd); w; w = IsTopLevel(*w) ? nullptr : Find(w->parent))
    if (w->hwnd == outer) return true;
  return false;
}

const std::vector<HWND>& Stacking() { return stacking; }

std::vector<HWND> AllWindows() {
  std::vector<HWND> all;
  for (auto& w : windows)
    if (w && w->hwnd) all.push_back(w->hwnd);
  return all;
}

HWND MainWindow() { return Find(mainWindow) ? mainWindow : 0; }
HWND ActiveWindow() { return Find(activeWindow) ? activeWindow : 0; }

void ClientOrigin(const Window& w, int& x, int& y) {
  x = w.client.left;
  y = w.client.top;
  const Window* c = &w;
  while (!IsTopLevel(*c)) {
    x += c->rect.left;
    y += c->rect.top;
    const Window* p = Find(c->parent);
    if (!p) break;
    x += p->client.left;
    y += p->client.top;
    c = p;
  }
}

gdi::Rect WindowRectOnScreen(const Window& w) {
  if (IsTopLevel(w)) return w.rect;
  const Window* p = Find(w.parent);
  if (!p) return w.rect;
  gdi::Rect pc = ClientRectOnScreen(*p);
  return w.rect.offset(pc.left, pc.top);
}

gdi::Rect ClientRectOnScreen(const Window& w) {
  gdi::Rect wr = WindowRectOnScreen(w);
  return w.client.offset(wr.left, wr.top);
}

// ---- density -------------------------------------------------------------------------

int ScreenDpi() { return densityScopes.empty() ? gdi::Dpi() : outsideDpi; }

int DpiOf(HWND hwnd) {
  const Window* top = TopLevelOf(hwnd);
  return top && top->dpi > 0 ? top->dpi : ScreenDpi();
}

DensityScope::DensityScope(HWND hwnd) {
  if (densityScopes.empty()) outsideDpi = gdi::Dpi();
  densityScopes.push_back(hwnd);
  ApplyDensityScope();
}

DensityScope::~DensityScope() {
  densityScopes.pop_back();
  ApplyDensityScope();
}

// ---- classes ------------------------------------------------------------------------

const WindowClass* FindClass(const char* name) {
  if (!name) return nullptr;
  for (auto& c : classes)
    if (kernel::SameNameIgnoringCase(c->name, name)) return c.get();
  return nullptr;
}

// A class not registered here may have been registered by another instance of the
// module: it is then taken over from its record.
static const WindowClass* FindOrImportClass(const char* name) {
  if (const WindowClass* have = FindClass(name)) return have;
  std::optional<kernel::ImportedClass> imported = kernel::ImportClass(name);
  return imported ? AddClass(imported->wndClass()) : nullptr;
}

const WindowClass* RegisterSystemClass(const char* name, WORD style, WNDPROC proc, ClassRole role) {
  if (const WindowClass* have = FindClass(name)) return have;
  auto c = std::make_unique<WindowClass>();
  c->name = name;
  c->style = style;
  c->proc = proc;
  c->system = true;
  c->role = role;
  classes.push_back(std::move(c));
  return classes.back().get();
}

const WindowClass* AddClass(const WNDCLASS& wc) {
  auto c = std::make_unique<WindowClass>();
  c->name = wc.lpszClassName;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->instance = wc.hInstance;
  c->icon = wc.hIcon;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  if (wc.lpszMenuName && reinterpret_cast<uintptr_t>(wc.lpszMenuName) > 0xFFFF) c->menuName = wc.lpszMenuName;
  classes.push_back(std::move(c));
  return classes.back().get();
}

// The default placement: three quarters of the monitor that will show it, each new
// window a caption lower and to the right of the last, back near the corner when it
// would reach past the monitor.
static gdi::Rect DefaultPlacement() {
  screen::DefaultPlace place = screen::Backend().defaultPlace();
  if (!place.last) place.last = lastDefaultPlace;
  const gdi::Rect& m = place.monitor;
  int step = CaptionHeight() + SizingBorder();
  int width = m.width() * 3 / 4, height = m.height() * 3 / 4;
  int left = m.left + step / 2, top = m.top + step / 2;
  if (place.last && m.contains(place.last->first, place.last->second)) {
    int nextLeft = place.last->first + step, nextTop = place.last->second + step;
    if (nextLeft + width <= m.right && nextTop + height <= m.bottom) {
      left = nextLeft;
      top = nextTop;
    }
  }
  lastDefaultPlace = std::make_pair(left, top);
  return {left, top, left + width, top + height};
}

// ---- the backend's view of top-level windows ---------------------------------------

void DescribeToBackend(const Window& w) {
  if (!IsTopLevel(w)) return;
  DensityScope density(w.hwnd);
  screen::TopLevel t;
  t.hwnd = w.hwnd;
  t.kind = KindOf(w);
  t.owner = w.owner;
  t.rect = w.rect;
  t.visible = w.visible;
  t.title = w.title;
  t.icon = w.windowClass ? gdi::LookupIcon(w.windowClass->icon) : nullptr;
  t.surface = w.surface.get();
  t.defaultPlaced = w.defaultPlaced;
  const Window* owner = Find(w.owner);
  t.modal = t.kind == screen::WindowKind::Dialog && owner && !owner->enabled;
  t.sizable = (w.style & WS_THICKFRAME) != 0;
  t.minimizeBox = (w.style & WS_MINIMIZEBOX) != 0;
  t.maximizeBox = (w.style & WS_MAXIMIZEBOX) != 0;
  t.minTrackWidth = MinTrackWidth();
  t.minTrackHeight = MinTrackHeight();
  t.anchor = w.anchor;
  screen::Backend().windowChanged(t);
}

// The part of a top-level window that is on the screen, window-relative. A window at
// another density than the screen's has its place in the screen's pixels but its size
// in its own: it covers its size times the screen's density over its own.
static gdi::Rect OnScreenPart(const Window& w) {
  const gdi::Rect screenRect = screen::Backend().screenRect();
  const long own = DpiOf(w.hwnd), shared = ScreenDpi();
  if (own == shared) {
    gdi::Rect onScreen = w.rect.intersect(screenRect);
    return onScreen.empty() ? gdi::Rect{} : onScreen.offset(-w.rect.left, -w.rect.top);
  }
  auto toScreen = [&](long v) { return static_cast<int>((v * shared + own - 1) / own); };
  gdi::Rect extent{w.rect.left, w.rect.top, w.rect.left + toScreen(w.rect.width()), w.rect.top + toScreen(w.rect.height())};
  gdi::Rect part = extent.intersect(screenRect);
  if (part.empty()) return gdi::Rect{};
  part = part.offset(-w.rect.left, -w.rect.top);
  auto down = [&](long v) { return static_cast<int>(v * own / shared); };
  auto up = [&](long v) { return static_cast<int>((v * own + shared - 1) / shared); };
  return gdi::Rect{down(part.left), down(part.top), up(part.right), up(part.bottom)}.intersect(
      {0, 0, w.rect.width(), w.rect.height()});
}

// Gives a top-level window pixels for the part of it that is on the screen. What was
// not on the screen before must be drawn now. `redrawn` (window-relative) is about to
// be drawn whole anyway: its pixels are neither kept nor filled.
static void UpdateSurfaceArea(Window& w, const gdi::Rect& redrawn = gdi::Rect{}) {
  if (!IsTopLevel(w)) return;
  if (!w.surface) {
    w.surface = std::make_unique<gdi::Surface>();
    w.surface->memory = screen::Backend().pixelMemory();
  }
  gdi::Rect area = OnScreenPart(w);
  gdi::Rect old = w.surface->area;
  if (area == old) return;
  w.surface->setArea(area, gdi::kWhitePixel, redrawn);
  // Newly uncovered pixels: the client part is invalidated, the frame drawn again.
  gdi::Region fresh(area);
  fresh.subtract(old);
  if (!fresh.empty()) {
    NeedFrame(w);
    for (const gdi::Rect& r : fresh.rects()) InvalidateWindowArea(w, r, true);
  }
}

// ---- placement ------------------------------------------------------------------------

// A top-level window that has come to lie mostly on a monitor of other pixels or
// millimetres than the one it was on hears of it; its contexts' device capabilities
// are that monitor's from now on. One monitor: never.
static void CheckDisplay(Window& w) {
  screen::Metrics now = screen::Backend().metricsAt(w.rect);
  if (now == w.display) return;
  w.display = now;
  SendMessage(w.hwnd, WM_DISPLAYCHANGE, 24,
              MAKELONG(static_cast<WORD>(now.widthPixels), static_cast<WORD>(now.heightPixels)));
}

void CheckDisplays() {
  // A copy: a window that hears of it may create or destroy others.
  std::vector<HWND> tops = Stacking();
  for (HWND h : tops)
    if (Window* w = Find(h); w && IsTopLevel(*w)) CheckDisplay(*w);
}

static void ApplyRect(Window& w, const gdi::Rect& rect, bool repaint);

// A top-level window hears that what it measures by (its device capabilities, its
// font) may be other now, as after a move onto a monitor of other metrics.
static void TellDisplayChanged(Window& w) {
  w.display = screen::Backend().metricsAt(w.rect);
  SendMessage(w.hwnd, WM_DISPLAYCHANGE, 24,
              MAKELONG(static_cast<WORD>(w.display.widthPixels), static_cast<WORD>(w.display.heightPixels)));
}

// Lays out `hwnd` and its children anew at their top-level window's density: the
// top-level window at `rect`, each child multiplied by `to` over `from` (none when
// either is 0); parents before their children (creation order). Everything is drawn
// anew.
static void LayOutAgain(HWND hwnd, const gdi::Rect& rect, int from, int to) {
  const bool rescaled = from > 0 && to > 0 && from != to;
  DensityScope density(hwnd);
  if (!LayOutDialogAt(hwnd, rect.left, rect.top)) {
    if (Window* w = Find(hwnd)) ApplyRect(*w, rect, true);
    for (HWND h : AllWindows()) {
      Window* c = Find(h);
      if (!c || h == hwnd || !IsSelfOrInside(hwnd, h)) continue;
      ApplyRect(*c, rescaled ? screen::RescaledRect(c->rect, from, to) : c->rect, true);
    }
  }
  for (HWND h : AllWindows())
    if (Window* c = Find(h); c && IsSelfOrInside(hwnd, h)) {
      NeedFrame(*c);
      InvalidateClient(*c, nullptr, true);
    }
}

void ChangeDensity(int dpi, int from, int to) {
  int was = ScreenDpi();
  SetScreenDpi(dpi);
  bool rescaled = from > 0 && to > 0 && from != to;
  std::vector<HWND> tops = Stacking();
  bool same = ScreenDpi() == was;
  for (HWND h : tops)
    if (Window* w = Find(h)) {
      same = same && DpiOf(h) == ScreenDpi();
      w->dpi = ScreenDpi();
    }
  if (same && !rescaled) return;
  // Each window keeps its share of the screen, and its frame, menu bar and client area
  // are laid out anew at the new scale.
  for (HWND h : tops)
    if (Window* w = Find(h))
      LayOutAgain(h, rescaled ? screen::RescaledRect(w->rect, from, to) : w->rect, from, to);
  // Every top-level window hears of it as of a move to a monitor of other metrics, so
  // that what it measures by (its device capabilities) is read again.
  for (HWND h : tops)
    if (Window* w = Find(h); w && IsTopLevel(*w)) TellDisplayChanged(*w);
}

void ChangeWindowDensity(HWND hwnd, int dpi, int from, int to, bool screenToo) {
  Window* w = Find(hwnd);
  if (!w || !IsTopLevel(*w)) return;
  const bool rescaled = from > 0 && to > 0 && from != to;
  if (screenToo) {
    SetScreenDpi(dpi);
    // The screen's pixels are others now: every other window keeps its place on it,
    // and its own size and density.
    std::vector<HWND> tops = Stacking();
    if (rescaled)
      for (HWND h : tops)
        if (Window* o = Find(h); o && h != hwnd) {
          gdi::Rect r = o->rect;
          int left = screen::RescaledLength(r.left, from, to), top = screen::RescaledLength(r.top, from, to);
          ApplyRect(*o, {left, top, left + r.width(), top + r.height()}, true);
        }
    if (!(w = Find(hwnd))) return;
  }
  const int was = DpiOf(hwnd);
  gdi::SetDpi(dpi);  // within gdi's range, as every density
  w->dpi = gdi::Dpi();
  ApplyDensityScope();
  if (w->dpi == was && !rescaled) return;
  // Its place on the screen moves with the screen's pixels; its size is its own (as
  // the screen has multiplied both already).
  gdi::Rect r = w->rect;
  if (rescaled) {
    const int left = screenToo ? screen::RescaledLength(r.left, from, to) : r.left;
    const int top = screenToo ? screen::RescaledLength(r.top, from, to) : r.top;
    r = {left, top, left + screen::RescaledLength(r.width(), from, to), top + screen::RescaledLength(r.height(), from, to)};
  }
  LayOutAgain(hwnd, r, from, to);
  if ((w = Find(hwnd))) TellDisplayChanged(*w);
}

static void ApplyRect(Window& w, const gdi::Rect& rect, bool repaint) {
  DensityScope density(w.hwnd);
  gdi::Rect oldRect = w.rect;
  gdi::Rect oldClient = w.client;
  int oldLines = w.menuBarLines;
  w.rect = rect;
  w.menuBarLines = MenuBarLinesAt(w, rect.width());
  w.client = ClientRectFor(w.style, w.menuBarLines, rect.width(), rect.height());
  bool moved = oldRect.left != rect.left || oldRect.top != rect.top;
  bool sized = oldClient.width() != w.client.width() || oldClient.height() != w.client.height();
  bool frameSized = oldRect.width() != rect.width() || oldRect.height() != rect.height();
  // A menu bar of another number of lines moves the client area up or down in the window.
  bool clientShifted = oldClient.left != w.client.left || oldClient.top != w.client.top;

  if (frameSized || w.menuBarLines != oldLines) NeedFrame(w);
  WORD cs = w.windowClass ? w.windowClass->style : 0;
  bool widthChanged = oldClient.width() != w.client.width();
  bool heightChanged = oldClient.height() != w.client.height();
  bool redrawClient = (sized || clientShifted) && repaint &&
                      (clientShifted || (widthChanged && (cs & CS_HREDRAW)) || (heightChanged && (cs & CS_VREDRAW)));
  UpdateSurfaceArea(w, redrawClient ? w.client : gdi::Rect{});
  if (sized && repaint) {
    if (redrawClient) {
      InvalidateClient(w, nullptr, true);
    } else {
      // Only what the new size uncovered.
      gdi::Region fresh(gdi::Rect{0, 0, w.client.width(), w.client.height()});
      fresh.subtract(gdi::Rect{0, 0, oldClient.width(), oldClient.height()});
      for (const gdi::Rect& r : fresh.rects()) InvalidateClient(w, &r, true);
    }
  }
  if (!IsTopLevel(w) && (moved || frameSized)) {
    // A child that moved leaves its old place to the parent.
    if (Window* p = Find(w.parent)) {
      InvalidateClient(*p, &oldRect, true);
      InvalidateClient(*p, &w.rect, true);
    }
  }
  if (IsTopLevel(w)) DescribeToBackend(w);
  if (moved || clientShifted)
    SendMessage(w.hwnd, WM_MOVE, 0, MAKELONG(w.client.left + rect.left, w.client.top + rect.top));
  if (sized && Find(w.hwnd))
    SendMessage(w.hwnd, WM_SIZE, SIZENORMAL,
                MAKELONG(static_cast<WORD>(w.client.width()), static_cast<WORD>(w.client.height())));
  if (IsTopLevel(w) && (moved || frameSized) && Find(w.hwnd)) CheckDisplay(w);
  if ((moved || frameSized) && Find(w.hwnd)) access_door::Tell(access_door::Change::WindowMoved, w.hwnd);
}

void SetWindowRect(HWND hwnd, const gdi::Rect& rect, bool repaint) {
  Window* w = Find(hwnd);
  if (!w) return;
  gdi::Rect r = rect;
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  ApplyRect(*w, r, repaint);
}

void SetClientSize(HWND hwnd, int width, int height) {
  Window* w = Find(hwnd);
  if (!w) return;
  DensityScope density(hwnd);
  // The menu bar's lines follow from the window's width, which the client width gives.
  int extraW = 1000 - ClientRectFor(w->style, 0, 1000, 1000).width();
  gdi::Rect c = ClientRectFor(w->style, MenuBarLinesAt(*w, width + extraW), 1000, 1000);
  int extraH = 1000 - c.height();
  SetWindowRect(hwnd, {w->rect.left, w->rect.top, w->rect.left + width + extraW, w->rect.top + height + extraH});
}

void MenuBarChanged(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || !IsTopLevel(*w)) return;
  SetWindowRect(hwnd, w->rect);
  if ((w = Find(hwnd))) NeedFrame(*w);
}

// ---- stacking and activation ---------------------------------------------------------

void BringToTop(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || !IsTopLevel(*w)) return;
  auto it = std::find(stacking.begin(), stacking.end(), hwnd);
  if (it != stacking.end()) stacking.erase(it);
  stacking.push_back(hwnd);
  // Windows it owns stay above it, in their order.
  std::vector<HWND> owned;
  if (!w->owned.empty())
    for (HWND h : stacking)
      if (std::find(w->owned.begin(), w->owned.end(), h) != w->owned.end()) owned.push_back(h);
  for (HWND h : owned) {
    stacking.erase(std::find(stacking.begin(), stacking.end(), h));
    stacking.push_back(h);
  }
  screen::Backend().restack(stacking);
}

void Activate(HWND hwnd) { ActivateWindow(hwnd, true); }

HWND ActivationTarget(HWND preferred) {
  Window* w = Find(preferred);
  if (!w) return 0;
  return w->enabled ? preferred : EnabledPopupOf(preferred);
}

HWND EnabledPopupOf(HWND owner) {
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
    if (Window* o = Find(*it); o && o->owner == owner && o->visible && o->enabled) return *it;
  return 0;
}

void ActivateWindow(HWND hwnd, bool moveFocus) {
  Window* w = TopLevelOf(hwnd);
  HWND target = w ? w->hwnd : 0;
  if (target == activeWindow) return;
  HWND old = activeWindow;
  activeWindow = target;
  if (Find(old)) access_door::Tell(access_door::Change::Deactivated, old);
  if (w) access_door::Tell(access_door::Change::Activated, target);
  if (Find(old)) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_ACTIVATE, 0, MAKELONG(target, 0));
  }
  if (w) {
    BringToTop(target);
    SendMessage(target, WM_NCACTIVATE, TRUE, 0);
    SendMessage(target, WM_ACTIVATE, 1, MAKELONG(old, 0));
    screen::Backend().focusWindow(target);
    // The focus goes with the activation unless it is already inside the window.
    Window* f = TopLevelOf(GetFocus());
    if (moveFocus && (!f || f->hwnd != target)) SetFocus(target);
  }
}

// ---- destruction ---------------------------------------------------------------------

static void DestroyTree(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || w->destroying) return;
  // While the bridge can still find where it was.
  access_door::Tell(access_door::Change::WindowDestroyed, hwnd);
  w->destroying = true;
  if (w->visible && IsTopLevel(*w)) {
    w->visible = false;
    DescribeToBackend(*w);
  }
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  // Owned pop-ups and children go with it.
  std::vector<HWND> owned = w->owned;
  for (HWND h : owned) DestroyTree(h);
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) DestroyTree(c);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  w = Find(hwnd);
  if (!w) return;
  ForgetWindowInput(hwnd);
  gdi::ForgetWindow(hwnd);
  DestroyWindowMenus(*w);
  if (Window* p = Find(w->parent)) {
    auto& ch = p->children;
    ch.erase(std::remove(ch.begin(), ch.end(), hwnd), ch.end());
    if (w->visible) InvalidateClient(*p, &w->rect, true);
  }
  if (Window* o = Find(w->owner)) {
    // The last made is the first to go, as with dialogs opened inside dialogs.
    auto& list = o->owned;
    if (auto it = std::find(list.rbegin(), list.rend(), hwnd); it != list.rend()) list.erase(std::next(it).base());
  }
  auto it = std::find(stacking.begin(), stacking.end(), hwnd);
  if (it != stacking.end()) {
    stacking.erase(it);
    screen::Backend().windowDestroyed(hwnd);
    screen::Backend().restack(stacking);
  }
  if (activeWindow == hwnd) {
    activeWindow = 0;
    access_door::Tell(access_door::Change::Deactivated, hwnd);
    // The owner, or the topmost remaining window, becomes active.
    HWND next = ActivationTarget(w->owner);
    if (!next)
      for (auto r = stacking.rbegin(); r != stacking.rend(); ++r)
        if (Window* c = Find(*r); c && c->visible && c->enabled) {
          next = *r;
          break;
        }
    if (next) Activate(next);
  }
  Window& dead = *windows[hwnd - 1];
  dead.hwnd = 0;
  dead.surface.reset();
  dead.children.clear();
  dead.owned.clear();
  dead.update.clear();
  dead.title.clear();
  freeHandles.push_back(hwnd);
}

}  // namespace user

using namespace user;

// ---- public API ------------------------------------------------------------------------

BOOL RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || !wc->lpszClassName[0]) return FALSE;
  if (FindClass(wc->lpszClassName)) return FALSE;
  AddClass(*wc);
  // So that it serves the module's other instances too, its icon by the name it was
  // loaded by.
  std::string iconName;
  if (wc->hIcon && !gdi::IconResourceName(wc->hIcon, iconName)) iconName.clear();
  kernel::ExportClass(*wc, iconName);
  return TRUE;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, SHORT x, SHORT y, SHORT width, SHORT height,
                  HWND parent, HMENU menu, HINSTANCE hInstance, void* param) {
  const WindowClass* wc = FindOrImportClass(className);
  if (!wc) return 0;
  if ((style & WS_CHILD) && !Find(parent)) return 0;
  HWND hwnd = NewHandle();
  if (!hwnd) return 0;
  Window& w = *windows[hwnd - 1];
  w.hwnd = hwnd;
  w.windowClass = wc;
  w.proc = wc->proc;
  w.style = style & ~WS_VISIBLE;
  w.instance = hInstance;
  w.title = windowName ? windowName : "";
  if (style & WS_CHILD) {
    w.parent = parent;
    w.id = menu;
    Find(parent)->children.push_back(hwnd);
  } else {
    w.owner = Find(parent) ? TopLevelOf(parent)->hwnd : 0;
    if (Window* o = Find(w.owner)) o->owned.push_back(hwnd);
    if (menu) w.menu = menu;
    else if (!wc->menuName.empty() && !(style & WS_POPUP)) w.menu = LoadMenu(wc->instance, wc->menuName.c_str());
  }
  if (style & WS_DISABLED) w.enabled = false;
  // A window comes at its owner's density (a dialog where its owner is, a pop-up menu
  // where it opens), else at the screen's; a child is at its parent's.
  if (IsTopLevel(w)) w.dpi = w.owner ? DpiOf(w.owner) : ScreenDpi();
  DensityScope density(hwnd);

  gdi::Rect rect{x, y, x + width, y + height};
  if (!(style & WS_CHILD) && !(style & WS_POPUP) && x == 0 && y == 0 && width == 0 && height == 0) {
    rect = DefaultPlacement();
    w.defaultPlaced = true;
  }
  w.rect = rect;
  w.menuBarLines = MenuBarLinesAt(w, rect.width());
  w.client = ClientRectFor(w.style, w.menuBarLines, rect.width(), rect.height());
  if (IsTopLevel(w)) {
    w.display = screen::Backend().metricsAt(rect);
    stacking.insert(stacking.begin(), hwnd);  // new windows start at the bottom until shown
    UpdateSurfaceArea(w);
    DescribeToBackend(w);
    screen::Backend().restack(stacking);
    if (!mainWindow && !(style & WS_POPUP) && wc->role != ClassRole::PopupMenu) mainWindow = hwnd;
  }

  // Only WM_CREATE's answer decides whether creation goes on.
  SendMessage(hwnd, WM_NCCREATE, 0, 0);
  if (SendMessage(hwnd, WM_CREATE, 0, static_cast<LONG>(reinterpret_cast<uintptr_t>(param) & 0xFFFFFFFF)) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (!Find(hwnd)) return 0;
  SendMessage(hwnd, WM_SIZE, SIZENORMAL,
              MAKELONG(static_cast<WORD>(w.client.width()), static_cast<WORD>(w.client.height())));
  SendMessage(hwnd, WM_MOVE, 0, MAKELONG(w.rect.left + w.client.left, w.rect.top + w.client.top));
  InvalidateClient(w, nullptr, true);
  NeedFrame(w);
  access_door::Tell(access_door::Change::WindowCreated, hwnd);
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  if (!Find(hwnd)) return FALSE;
  DestroyTree(hwnd);
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, SHORT cmdShow) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  bool was = w->visible;
  bool show = cmdShow != SW_HIDE;
  if (show == was) {
    if (show && IsTopLevel(*w) && cmdShow != SW_SHOWNOACTIVATE) Activate(hwnd);
    return was;
  }
  w->visible = show;
  if (show) w->style |= WS_VISIBLE;
  else w->style &= ~WS_VISIBLE;
  SendMessage(hwnd, WM_SHOWWINDOW, show, 0);
  access_door::Tell(show ? access_door::Change::WindowShown : access_door::Change::WindowHidden, hwnd);
  if (IsTopLevel(*w)) {
    DescribeToBackend(*w);
    if (show) {
      NeedFrame(*w);
      InvalidateClient(*w, nullptr, true);
      if (cmdShow != SW_SHOWNOACTIVATE && !IsPopupMenu(*w)) Activate(hwnd);
      else BringToTop(hwnd);
    } else if (activeWindow == hwnd) {
      activeWindow = 0;
      access_door::Tell(access_door::Change::Deactivated, hwnd);
      // The owner, or the pop-up of its that takes its place while it is disabled.
      if (HWND next = ActivationTarget(w->owner)) Activate(next);
    }
  } else if (Window* p = Find(w->parent)) {
    InvalidateClient(*p, &w->rect, true);
    if (show) InvalidateClient(*w, nullptr, true);
  }
  return was;
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  while (w) {
    if (!w->visible) return FALSE;
    if (IsTopLevel(*w)) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}
HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  return IsTopLevel(*w) ? w->owner : w->parent;
}

static RECT ToRECT(const gdi::Rect& r) {
  return RECT{static_cast<SHORT>(r.left), static_cast<SHORT>(r.top), static_cast<SHORT>(r.right),
              static_cast<SHORT>(r.bottom)};
}

void GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!rect) return;
  *rect = w ? ToRECT({0, 0, w->client.width(), w->client.height()}) : RECT{0, 0, 0, 0};
}

void GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!rect) return;
  *rect = w ? ToRECT(WindowRectOnScreen(*w)) : RECT{0, 0, 0, 0};
}

void MoveWindow(HWND hwnd, SHORT x, SHORT y, SHORT width, SHORT height, BOOL repaint) {
  SetWindowRect(hwnd, {x, y, x + width, y + height}, repaint != 0);
}

void SetWindowText(HWND hwnd, LPCSTR text) {
  Window* w = Find(hwnd);
  if (!w) return;
  w->title = text ? text : "";
  access_door::Tell(access_door::Change::TitleChanged, hwnd);
  NeedFrame(*w);
  if (IsTopLevel(*w)) DescribeToBackend(*w);
  else InvalidateClient(*w, nullptr, true);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  bool wasDisabled = !w->enabled;
  if (w->enabled != (enable != 0)) {
    w->enabled = enable != 0;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    SendMessage(hwnd, WM_ENABLE, enable, 0);
    if (!IsTopLevel(*w)) InvalidateClient(*w, nullptr, true);
  }
  return wasDisabled;
}

HWND GetActiveWindow() { return ActiveWindow(); }
