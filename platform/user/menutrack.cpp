// Choosing from menus: a loop of the window system's own that runs while a menu is open.
//
// The menu line of a window is its system-menu box followed by the items of its menu
// bar. One place on it is selected at a time; when the menu is "dropped" the selected
// place shows its pop-up, as after a press on it or a Down key. The loop holds the mouse
// capture for the window, so every mouse message comes to it, and reads the key messages
// of the focus window from the queue itself; everything else (paints, posted messages) is
// dispatched as usual, so the windows still repaint while the menu is open.
#include "platform/kernel/names.h"
#include "platform/user/menutrack.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "platform/access_door.h"
#include "platform/user/frame.h"
#include "platform/user/internal.h"
#include "platform/user/menu.h"
#include "platform/user/popupmenu.h"
#include "platform/user/window.h"

namespace user {

namespace {

// A place on the menu line, in screen coordinates.
struct LineEntry {
  gdi::Rect rect;      // where the pointer finds it: the part that the window shows
  gdi::Rect anchor;    // what its pop-up drops from: all of it, down to the line below it
  HMENU menu = 0;      // the menu the entry belongs to (the bar, or the system menu)
  HMENU popup = 0;     // the pop-up it opens, 0 for a bar item that is a command itself
  int barIndex = kNoItem;  // index in the menu bar, kSystemBox for the system-menu box
};

struct Choice {
  WORD message = 0;  // 0: nothing chosen
  WORD id = 0;
  LONG lParam = 0;
};

bool Chooseable(const MenuItem& item) { return !(item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP)); }

class Tracker {
 public:
  explicit Tracker(HWND owner) : owner_(owner) { BuildLine(); }

  HWND owner() const { return owner_; }
  HWND popup() const { return popup_; }
  // Ends the menu as if this had been chosen (nothing: cancelled).
  void endWith(WORD message, WORD id, LONG lParam) { Finish({message, id, lParam}); }
  int systemEntry() const { return !line_.empty() && line_[0].barIndex == kSystemBox ? 0 : kNoItem; }
  int firstBarEntry() const {
    for (size_t i = 0; i < line_.size(); ++i)
      if (line_[i].barIndex >= 0) return static_cast<int>(i);
    return kNoItem;
  }
  int selectedBarItem() const { return selected_ >= 0 ? line_[selected_].barIndex : kNoItem; }

  // Starts with a press at (x, y) on the menu line; false when it is on no entry.
  bool StartWithMouse(int hit, int x, int y) {
    int e = hit == HTSYSMENU ? systemEntry() : EntryAt(x, y);
    if (e == kNoItem) return false;
    Begin();
    buttonDown_ = true;
    dropped_ = true;
    Select(e, false);
    if (e == systemEntry()) systemPress_ = {CurrentTime(), x, y, true};
    return true;
  }

  // F10 or Alt: the first bar item selected, its pop-up not yet open; without a menu
  // bar, or for Alt+Space, the system menu opens at once.
  bool StartWithKeyboard(char key) {
    int e = key == ' ' ? systemEntry() : firstBarEntry();
    bool drop = key == ' ';
    if (e == kNoItem && key != ' ') {
      e = systemEntry();
      drop = true;
    }
    if (e == kNoItem) return false;
    Begin();
    dropped_ = drop;
    Select(e, true);
    return true;
  }

  // The loop: until something is chosen, the menu is cancelled, or the window goes.
  void Run() {
    while (!done_) {
      MSG msg;
      if (!NextModalMessage(&msg)) break;
      if (!Find(owner_) || CaptureWindow() != owner_) break;
      switch (msg.message) {
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
          OnMouseMove(msg.pt.x, msg.pt.y);
          break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
          OnButtonDown(msg.pt.x, msg.pt.y, msg.time);
          break;
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
          OnButtonUp(msg.pt.x, msg.pt.y);
          break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
          OnKeyDown(msg.wParam);
          break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
          if (msg.wParam == VK_MENU && altDown_) Finish({});  // Alt alone leaves the menu
          break;
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
          break;
        default:
          DispatchMessage(&msg);
      }
    }
  }

  // Closes everything and hands back what was chosen.
  Choice End() {
    ClosePopup();
    selected_ = kNoItem;
    if (Window* w = Find(owner_)) NeedFrame(*w);
    if (CaptureWindow() == owner_) ReleaseCapture();
    return choice_;
  }

 private:
  struct Press {
    DWORD time = 0;
    int x = 0, y = 0;
    bool valid = false;
  };

  void BuildLine() {
    Window* w = Find(owner_);
    if (!w) return;
    FrameLayout l = LayoutFrame(*w);
    const gdi::Rect& wr = w->rect;
    // A window too small to show all of its menu line still has all of it, for the
    // keyboard: only the pointer needs to see an entry.
    if (!l.systemBox.empty() && SystemMenuOf(owner_)) {
      LineEntry e;
      gdi::Rect box = l.systemBox.offset(wr.left, wr.top);
      e.rect = box.intersect(l.caption.offset(wr.left, wr.top));
      e.anchor = {box.left, box.top, box.right, box.bottom - 1};  // on the caption's bottom line
      e.menu = e.popup = SystemMenuOf(owner_);
      e.barIndex = kSystemBox;
      line_.push_back(e);
    }
    Menu* bar = FindMenu(w->menu);
    if (!bar || l.menuBar.empty()) return;
    std::vector<gdi::Rect> rects = MenuBarItemRects(*w, l.menuBar);
    for (size_t i = 0; i < bar->items.size() && i < rects.size(); ++i) {
      if (bar->items[i].flags & MF_SEPARATOR) continue;
      LineEntry e;
      e.anchor = rects[i].offset(wr.left, wr.top);  // its bottom row is the bar's line
      e.rect = rects[i].intersect(l.menuBar).offset(wr.left, wr.top);
      e.menu = bar->handle;
      e.popup = bar->items[i].popup;
      e.barIndex = static_cast<int>(i);
      line_.push_back(e);
    }
  }

  void Begin() {
    SetCapture(owner_);
    Window* w = Find(owner_);
    // The menu that the window may prepare: its bar, or the system menu when it has none.
    HMENU menu = (w && FindMenu(w->menu)) ? w->menu : SystemMenuOf(owner_);
    SendMessage(owner_, WM_INITMENU, menu, 0);
  }

  int EntryAt(int x, int y) const {
    for (size_t i = 0; i < line_.size(); ++i)
      if (line_[i].rect.contains(x, y)) return static_cast<int>(i);
    return kNoItem;
  }

  const MenuItem* PopupItem(int index) const {
    Menu* m = FindMenu(PopupMenuOf(popup_));
    if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return nullptr;
    return &m->items[index];
  }

  void RedrawLine() {
    if (Window* w = Find(owner_)) NeedFrame(*w);
  }

  // Selects an entry of the menu line; when the menu is dropped its pop-up opens, with
  // its first item selected when the keyboard asked.
  void Select(int entry, bool byKeyboard) {
    bool wantPopup = dropped_ && entry != kNoItem && line_[entry].popup;
    if (entry == selected_ && (popup_ != 0) == wantPopup) return;
    ClosePopup();
    if (entry != selected_) {
      selected_ = entry;
      reachedByPointer_ = false;
      RedrawLine();
      access_door::Tell(access_door::Change::MenuBarSelected, owner_, entry == kNoItem ? kNoItem : line_[entry].barIndex);
    }
    if (wantPopup) OpenPopup(byKeyboard ? 1 : 0);
  }

  // Opens the selected entry's pop-up; `step` 1 or -1 selects its first or last item.
  void OpenPopup(int step) {
    const LineEntry& e = line_[selected_];
    SendMessage(owner_, WM_INITMENUPOPUP, e.popup,
                MAKELONG(e.barIndex == kSystemBox ? 0 : e.barIndex, e.barIndex == kSystemBox ? 1 : 0));
    if (!Find(owner_)) return;
    popup_ = ShowPopupMenu(owner_, e.popup, e.anchor);
    if (step) MovePopupSelection(step);
  }

  void ClosePopup() {
    if (popup_) HidePopupMenu(popup_);
    popup_ = 0;
  }

  // The next item up or down that is not a separator, going round at the ends.
  void MovePopupSelection(int step) {
    Menu* m = FindMenu(PopupMenuOf(popup_));
    if (!m || m->items.empty()) return;
    int n = static_cast<int>(m->items.size());
    int i = PopupSelection(popup_);
    if (i == kNoItem) i = step > 0 ? -1 : n;
    for (int k = 0; k < n; ++k) {
      i = ((i + step) % n + n) % n;
      if (!(m->items[i].flags & MF_SEPARATOR)) {
        SetPopupSelection(popup_, i);
        return;
      }
    }
  }

  void Finish(Choice c) {
    done_ = true;
    choice_ = c;
  }

  // A command item of the selected pop-up, or a bar item without one: grayed and
  // disabled items end the menu with nothing sent.
  void Choose(const MenuItem& item, bool system, LONG lParam) {
    if (!Chooseable(item)) {
      Finish({});
      return;
    }
    if (system) Finish({WM_SYSCOMMAND, item.id, lParam});
    else Finish({WM_COMMAND, item.id, 0});
  }

  void ChoosePopupItem(int index, LONG lParam) {
    if (const MenuItem* item = PopupItem(index)) Choose(*item, line_[selected_].barIndex == kSystemBox, lParam);
  }

  void ChooseBarItem(int entry) {
    Menu* bar = FindMenu(line_[entry].menu);
    int i = line_[entry].barIndex;
    if (bar && i >= 0 && i < static_cast<int>(bar->items.size())) Choose(bar->items[i], false, 0);
  }

  void OnMouseMove(int x, int y) {
    if (popup_ && PopupContains(popup_, x, y)) {
      SetPopupSelection(popup_, PopupItemAt(popup_, x, y));
      return;
    }
    int e = EntryAt(x, y);
    if (e != kNoItem) {
      if ((buttonDown_ || dropped_) && e != selected_) {
        Select(e, false);
        reachedByPointer_ = true;
      }
      return;
    }
    // Dragged off the menus: nothing is chosen by a release there.
    if (buttonDown_ && popup_) SetPopupSelection(popup_, kNoItem);
  }

  void OnButtonDown(int x, int y, DWORD time) {
    altDown_ = false;
    buttonDown_ = true;
    if (popup_ && PopupContains(popup_, x, y)) {
      SetPopupSelection(popup_, PopupItemAt(popup_, x, y));
      return;
    }
    int e = EntryAt(x, y);
    if (e == kNoItem) {
      Finish({});  // a press away from the menus cancels them
      return;
    }
    if (e == selected_ && popup_ && !reachedByPointer_) {
      // A second press on the entry whose pop-up the first opened closes the menu; on
      // the system-menu box soon enough after that first press, it is a double click,
      // which closes the window.
      bool dbl = e == systemEntry() && systemPress_.valid &&
                 SoonAndNear(systemPress_.time, systemPress_.x, systemPress_.y, time, x, y);
      Finish(dbl ? Choice{WM_SYSCOMMAND, SC_CLOSE, MAKELONG(x, y)} : Choice{});
      return;
    }
    dropped_ = true;
    Select(e, false);
    reachedByPointer_ = false;  // even where the pointer came first: this press opened it
    if (e == systemEntry()) systemPress_ = {time, x, y, true};
  }

  void OnButtonUp(int x, int y) {
    if (!buttonDown_) return;
    buttonDown_ = false;
    if (popup_ && PopupContains(popup_, x, y)) {
      int i = PopupItemAt(popup_, x, y);
      if (i != kNoItem) ChoosePopupItem(i, MAKELONG(x, y));
      return;
    }
    int e = EntryAt(x, y);
    if (e != kNoItem) {
      // Released on the entry: a pop-up stays open to be clicked in, a bar item
      // without one is chosen.
      if (!line_[e].popup) ChooseBarItem(e);
      return;
    }
    Finish({});
  }

  void OnKeyDown(WORD vk) {
    altDown_ = vk == VK_MENU;
    int n = static_cast<int>(line_.size());
    switch (vk) {
      case VK_ESCAPE:
        // Back out one step: from the pop-up to its entry, then out of the menu.
        if (popup_) {
          ClosePopup();
          dropped_ = false;
        } else {
          Finish({});
        }
        break;
      case VK_F10:
        Finish({});
        break;
      case VK_LEFT:
      case VK_RIGHT: {
        int step = vk == VK_RIGHT ? 1 : -1;
        int from = selected_ == kNoItem ? (step > 0 ? -1 : n) : selected_;
        Select(((from + step) % n + n) % n, true);
        break;
      }
      case VK_DOWN:
      case VK_UP: {
        int step = vk == VK_DOWN ? 1 : -1;
        if (popup_) {
          MovePopupSelection(step);
        } else if (selected_ != kNoItem && line_[selected_].popup) {
          dropped_ = true;
          OpenPopup(step);
        }
        break;
      }
      case VK_RETURN:
        if (popup_) {
          int i = PopupSelection(popup_);
          if (i != kNoItem) ChoosePopupItem(i, 0);
        } else if (selected_ != kNoItem) {
          if (line_[selected_].popup) {
            dropped_ = true;
            OpenPopup(1);
          } else {
            ChooseBarItem(selected_);
          }
        }
        break;
      default:
        break;
    }
  }

  HWND owner_;
  std::vector<LineEntry> line_;
  int selected_ = kNoItem;
  HWND popup_ = 0;
  bool dropped_ = false;     // the selected entry shows its pop-up
  bool buttonDown_ = false;  // the left button is held
  bool altDown_ = false;     // Alt pressed with nothing after it yet
  bool reachedByPointer_ = false;  // the selection came there with the pointer, not a press
  Press systemPress_;        // the press that opened the system menu
  bool done_ = false;
  Choice choice_;
};

Tracker* tracking = nullptr;  // the menu open now, if any

// Alt pressed, for the window it went to, with nothing else since.
HWND altWindow = 0;

// The top-level window whose menu a message for `hwnd` opens; 0 while a menu is open.
HWND MenuOwner(HWND hwnd) {
  Window* top = TopLevelOf(hwnd);
  return (top && !tracking) ? top->hwnd : 0;
}

void Run(Tracker& t) {
  tracking = &t;
  t.Run();
  Choice c = t.End();
  tracking = nullptr;
  access_door::Tell(access_door::Change::MenuModeEnded, t.owner());
  // Only now, with the pop-up gone, so that what the command opens is not under it.
  if (c.message && Find(t.owner())) PostMessage(t.owner(), c.message, c.id, c.lParam);
}

}  // namespace

void TrackMenuWithMouse(HWND hwnd, int hit, int x, int y) {
  HWND owner = MenuOwner(hwnd);
  if (!owner) return;
  Tracker t(owner);
  if (t.StartWithMouse(hit, x, y)) Run(t);
}

void TrackMenuWithKeyboard(HWND hwnd, char key) {
  HWND owner = MenuOwner(hwnd);
  if (!owner) return;
  Tracker t(owner);
  if (t.StartWithKeyboard(key)) Run(t);
}

void NoteAltPressed(HWND hwnd) { altWindow = hwnd; }

bool AltPressedAlone(HWND hwnd) {
  bool alone = altWindow != 0 && altWindow == hwnd;
  altWindow = 0;
  return alone;
}

void ForgetAltPressed() { altWindow = 0; }

int SelectedBarItem(HWND hwnd) {
  if (!tracking || tracking->owner() != hwnd) return kNoItem;
  return tracking->selectedBarItem();
}

HWND OpenPopupWindow() { return tracking ? tracking->popup() : 0; }

HWND MenuTrackingOwner() { return tracking ? tracking->owner() : 0; }

void ChooseMenuCommand(HWND owner, WORD message, WORD id) {
  if (!tracking) {
    PostMessage(owner, message, id, 0);
    return;
  }
  // The menu ends first, and its loop posts the command once its pop-up is gone, as
  // after a choice of the user's; the message it is woken with does nothing.
  tracking->endWith(message, id, 0);
  PostMessage(tracking->owner(), WM_NULL, 0, 0);
}

bool MenuIsOpen() { return tracking != nullptr; }

}  // namespace user
