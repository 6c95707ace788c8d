// Update regions, paint messages and device contexts for windows.
#include <algorithm>

#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/screen/screen_backend.h"
#include "platform/user/internal.h"
#include "platform/user/window.h"

namespace user {

namespace {

gdi::Rect ClientBounds(const Window& w) { return {0, 0, w.client.width(), w.client.height()}; }

// Top-level windows on whose pixels a context has been made or released since they
// were last shown: only their surfaces can have changed (a context kept across a
// wait for input shows what it drew once it is released). PresentAll looks at these
// only.
std::vector<HWND> mayHaveDrawn;

void Remember(std::vector<HWND>& list, HWND hwnd) {
  if (std::find(list.begin(), list.end(), hwnd) == list.end()) list.push_back(hwnd);
}

bool Listed(const std::vector<HWND>& list, HWND hwnd) {
  return std::find(list.begin(), list.end(), hwnd) != list.end();
}

// The pixels of a window's client area that it may draw on, relative to its
// top-level window: its client area, inside every ancestor's, less its visible
// children.
gdi::Region VisibleClient(const Window& w) {
  int ox = 0, oy = 0;
  ClientOrigin(w, ox, oy);
  gdi::Region clip(ClientBounds(w).offset(ox, oy));
  const Window* c = &w;
  while (!IsTopLevel(*c)) {
    const Window* p = Find(c->parent);
    if (!p) break;
    int px = 0, py = 0;
    ClientOrigin(*p, px, py);
    clip.intersect(ClientBounds(*p).offset(px, py));
    c = p;
  }
  for (HWND h : w.children) {
    const Window* k = Find(h);
    if (k && k->visible) clip.subtract(k->rect.offset(ox, oy));
  }
  return clip;
}

gdi::DeviceCaps CapsFor(const Window& w) {
  const Window* top = TopLevelOf(w.hwnd);
  screen::Metrics m = screen::Backend().metricsAt(top ? top->rect : gdi::Rect{});
  gdi::DeviceCaps caps;
  caps.horzRes = m.widthPixels;
  caps.vertRes = m.heightPixels;
  caps.horzSize = m.widthMm;
  caps.vertSize = m.heightMm;
  return caps;
}

HDC ClientContext(Window& w, const gdi::Region* limit) {
  Window* top = TopLevelOf(w.hwnd);
  if (!top) return 0;
  Remember(mayHaveDrawn, top->hwnd);
  gdi::DcSetup s;
  s.window = w.hwnd;
  s.clientArea = true;
  s.surface = top->surface.get();
  ClientOrigin(w, s.originX, s.originY);
  s.clip = VisibleClient(w);
  if (limit) {
    gdi::Region l = *limit;
    l.offset(s.originX, s.originY);
    s.clip.intersect(l);
  }
  s.caps = CapsFor(w);
  return gdi::CreateContext(s);
}

bool NeedsPaint(const Window& w) { return !w.update.empty() || w.frameNeeded; }

// The top-level windows in which a window has been marked for painting since they
// were last found to have nothing to paint. NextWindowToPaint looks in these only:
// with many windows open (dialogs opened inside dialogs), a wait for input would
// otherwise walk them all each time.
std::vector<HWND> mayNeedPaint;

void MarkForPaint(const Window& w) {
  if (Window* top = TopLevelOf(w.hwnd)) Remember(mayNeedPaint, top->hwnd);
}

HWND FindPaintIn(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || !w->visible) return 0;
  if (NeedsPaint(*w)) return hwnd;
  for (HWND c : w->children)
    if (HWND p = FindPaintIn(c)) return p;
  return 0;
}

}  // namespace

void InvalidateClient(Window& w, const gdi::Rect* rect, bool erase) {
  gdi::Rect r = rect ? rect->intersect(ClientBounds(w)) : ClientBounds(w);
  if (r.empty()) return;
  w.update.add(r);
  MarkForPaint(w);
  if (erase) w.eraseNeeded = true;
  // Children are drawn by themselves: what lies under them is theirs to draw again.
  for (HWND h : w.children) {
    Window* k = Find(h);
    if (!k || !k->visible) continue;
    gdi::Rect part = r.intersect(k->rect);
    if (part.empty()) continue;
    gdi::Rect inChild = part.offset(-k->rect.left - k->client.left, -k->rect.top - k->client.top);
    if (part != r.intersect(k->client.offset(k->rect.left, k->rect.top))) NeedFrame(*k);
    InvalidateClient(*k, &inChild, erase);
  }
}

void InvalidateWindowArea(Window& w, const gdi::Rect& rect, bool erase) {
  gdi::Rect inClient = rect.intersect(w.client).offset(-w.client.left, -w.client.top);
  if (!inClient.empty()) InvalidateClient(w, &inClient, erase);
  gdi::Region frame(rect);
  frame.subtract(w.client);
  if (!frame.empty()) NeedFrame(w);
}

void NeedFrame(Window& w) {
  w.frameNeeded = true;
  MarkForPaint(w);
}

HWND NextWindowToPaint() {
  // Those with nothing to paint (hidden ones included: showing a window marks it
  // again) are forgotten.
  std::erase_if(mayNeedPaint, [](HWND h) { return FindPaintIn(h) == 0; });
  if (mayNeedPaint.empty()) return 0;
  if (mayNeedPaint.size() == 1) return FindPaintIn(mayNeedPaint.front());
  // Top-level windows from the top of the stack down, each before its children.
  const std::vector<HWND>& s = Stacking();
  for (auto it = s.rbegin(); it != s.rend(); ++it)
    if (Listed(mayNeedPaint, *it))
      if (HWND h = FindPaintIn(*it)) return h;
  return 0;
}

void PaintFrameIfNeeded(Window& w) {
  if (!w.frameNeeded) return;
  w.frameNeeded = false;
  SendMessage(w.hwnd, WM_NCPAINT, 0, 0);
}

HDC GetWindowContext(HWND hwnd) {
  Window* w = Find(hwnd);
  Window* top = TopLevelOf(hwnd);
  if (!w || !top) return 0;
  Remember(mayHaveDrawn, top->hwnd);
  gdi::DcSetup s;
  s.window = hwnd;
  s.surface = top->surface.get();
  int ox = 0, oy = 0;
  ClientOrigin(*w, ox, oy);
  s.originX = ox - w->client.left;
  s.originY = oy - w->client.top;
  s.clip = gdi::Region(gdi::Rect{0, 0, w->rect.width(), w->rect.height()}.offset(s.originX, s.originY));
  if (!IsTopLevel(*w)) {
    const Window* p = Find(w->parent);
    if (p) {
      int px = 0, py = 0;
      ClientOrigin(*p, px, py);
      s.clip.intersect(gdi::Rect{0, 0, p->client.width(), p->client.height()}.offset(px, py));
    }
  }
  s.caps = CapsFor(*w);
  return gdi::CreateContext(s);
}

void PresentAll() {
  if (mayHaveDrawn.empty()) return;
  std::vector<HWND> drawn;
  drawn.swap(mayHaveDrawn);
  for (HWND h : Stacking()) {
    if (drawn.size() > 1 ? !Listed(drawn, h) : h != drawn.front()) continue;
    Window* w = Find(h);
    if (!w || !w->surface || w->surface->dirty.empty()) continue;
    gdi::Rect dirty = w->surface->dirty;
    w->surface->dirty = gdi::Rect{};
    if (w->visible) screen::Backend().present(h, *w->surface, dirty);
  }
}

}  // namespace user

using namespace user;

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  Window* w = Find(hwnd);
  if (!w) return;
  if (rect) {
    gdi::Rect r{rect->left, rect->top, rect->right, rect->bottom};
    InvalidateClient(*w, &r, erase != 0);
  } else {
    InvalidateClient(*w, nullptr, erase != 0);
  }
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  Window* w = Find(hwnd);
  if (!w || !paint) return 0;
  PaintFrameIfNeeded(*w);
  gdi::Region region = w->update;
  w->update.clear();
  bool erase = w->eraseNeeded;
  w->eraseNeeded = false;
  HDC hdc = ClientContext(*w, &region);
  *paint = PAINTSTRUCT{};
  paint->hdc = hdc;
  gdi::Rect b = region.bounds();
  auto clamp = [](int v) { return static_cast<SHORT>(std::clamp(v, -32768, 32767)); };
  paint->rcPaint = RECT{clamp(b.left), clamp(b.top), clamp(b.right), clamp(b.bottom)};
  if (erase && hdc) {
    LONG erased = SendMessage(hwnd, WM_ERASEBKGND, hdc, 0);
    if (erased == 0) {
      // Not erased by the window procedure: the class brush fills.
      HBRUSH brush = w->windowClass ? w->windowClass->background : 0;
      if (brush) {
        RECT all{0, 0, clamp(w->client.width()), clamp(w->client.height())};
        FillRect(hdc, &all, brush);
      }
    }
  }
  return hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (!paint) return;
  gdi::DeleteContext(paint->hdc);
  if (Window* top = TopLevelOf(hwnd)) Remember(mayHaveDrawn, top->hwnd);
}

HDC GetDC(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? ClientContext(*w, nullptr) : 0;
}

SHORT ReleaseDC(HWND hwnd, HDC hdc) {
  if (!gdi::LookupContext(hdc)) return 0;
  gdi::DeleteContext(hdc);
  if (Window* top = TopLevelOf(hwnd)) Remember(mayHaveDrawn, top->hwnd);
  return 1;
}

void UpdateWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || !IsWindowVisible(hwnd)) return;
  PaintFrameIfNeeded(*w);
  if (!w->update.empty()) SendMessage(hwnd, WM_PAINT, 0, 0);
  w = Find(hwnd);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) UpdateWindow(c);
}
