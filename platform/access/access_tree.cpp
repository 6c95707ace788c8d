/*
 * Answers questions about the program's windows and menus as a tree of accessible objects, worked
 * out afresh from the queries in q_ on each call. A Ref names an object by its kind and 16-bit
 * numbers, and PathOf and RefOfPath turn it into a bus path and back. From a Ref, describe()
 * builds the object's Node and children() lists the Refs below it, while indexInParent() relies on
 * the two agreeing about who belongs to whom. Menus are reached from their windows, so
 * parentOfMenu() searches downwards to find what a menu hangs from.
 */
#include "platform/access/access_tree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/screen/title_text.h"
#include "platform/winsys.h"

namespace a11y {

namespace {

// PathOf writes this prefix and RefOfPath requires it, so a path survives the round trip only
// while both use the same one.
constexpr const char* kPathPrefix = "/org/a11y/atspi/accessible/";

// The one is widened to 64 bits before the shift, as an int could not hold a state numbered 32 or
// higher.
uint64_t Bit(State s) { return uint64_t(1) << s; }

// An inverted box counts as empty too, not just one of zero width or height.
bool Empty(const access_door::Box& b) { return b.right <= b.left || b.bottom <= b.top; }

// A menu item's text as a reader says it: without the mnemonic's '&' ("&&" is one '&')
// and without the accelerator after a tab.
std::string ItemName(const char* text) {
  // "&Save\tCtrl+S" becomes "Save" and "A && B" becomes "A & B"; a lone '&' at the end is dropped.
  // The filter runs on single Latin-1 bytes, before the conversion to UTF-8.
  std::string out;
  for (const char* p = text; *p && *p != '\t'; ++p) {
    if (*p == '&') {
      if (p[1] != '&') continue;
      ++p;
    }
    out += *p;
  }
  return screen::Latin1ToUtf8(out);
}

// One checked item is enough: describe() then gives the menu's other plain items the check role as
// well, so that unchecked ones are told apart from mere commands.
bool Checkable(const std::vector<access_door::MenuItemRecord>& items) {
  for (const auto& i : items)
    if (i.flags & MF_CHECKED) return true;
  return false;
}

uint64_t ShownStates(bool shown) { return shown ? Bit(kVisible) | Bit(kShowing) : 0; }

}  // namespace

// Item 2 of menu 5 becomes the prefix followed by "m5_2". The path for None lies outside the
// prefix, so RefOfPath does not take it for an object.
std::string PathOf(Ref r) {
  char buf[64];
  switch (r.kind) {
    case Kind::Root: return std::string(kPathPrefix) + "root";
    case Kind::Window: std::snprintf(buf, sizeof buf, "w%u", r.a); break;
    case Kind::MenuBar: std::snprintf(buf, sizeof buf, "b%u", r.a); break;
    case Kind::SystemMenu: std::snprintf(buf, sizeof buf, "s%u", r.a); break;
    case Kind::MenuItem: std::snprintf(buf, sizeof buf, "m%u_%u", r.a, r.b); break;
    case Kind::Text: std::snprintf(buf, sizeof buf, "t%u", r.a); break;
    case Kind::None: return "/org/a11y/atspi/null";
  }
  return std::string(kPathPrefix) + buf;
}

// Checks only the form of the path. A well-formed path may name a window or menu that is gone,
// which describe() finds out.
std::optional<Ref> RefOfPath(const char* path) {
  size_t n = std::strlen(kPathPrefix);
  if (std::strncmp(path, kPathPrefix, n) != 0) return std::nullopt;
  const char* p = path + n;
  if (std::strcmp(p, "root") == 0) return Ref{Kind::Root, 0, 0};
  Kind kind;
  switch (*p) {
    case 'w': kind = Kind::Window; break;
    case 'b': kind = Kind::MenuBar; break;
    case 's': kind = Kind::SystemMenu; break;
    case 'm': kind = Kind::MenuItem; break;
    case 't': kind = Kind::Text; break;
    default: return std::nullopt;
  }
  char* end = nullptr;
  unsigned long a = std::strtoul(p + 1, &end, 10);
  // Refuses a missing number, zero, and whatever would lose bits in the cast to 16 bits below;
  // strtoul returns its largest value on overflow, so that is refused here too.
  if (end == p + 1 || a == 0 || a > 0xFFFF) return std::nullopt;
  unsigned long b = 0;
  if (kind == Kind::MenuItem) {
    if (*end != '_') return std::nullopt;
    const char* q = end + 1;
    b = std::strtoul(q, &end, 10);
    // Unlike the handle, the item index may be 0, which is the first item.
    if (end == q || b > 0xFFFF) return std::nullopt;
  }
  // Trailing characters make the path invalid, so "w12x" is not read as window 12.
  if (*end) return std::nullopt;
  return Ref{kind, static_cast<uint16_t>(a), static_cast<uint16_t>(b)};
}

// Handle 0 fails without a query. The record is to be used only when this returns true.
bool Tree::record(uint16_t hwnd, access_door::WindowRecord& r) const { return hwnd && q_.describe(hwnd, &r); }

// The query returns how many items the menu has, even beyond the room given. A menu of 20 items
// thus fills 16 at first, then is read again with room for 20; the final min keeps the result
// within what was allotted.
std::vector<access_door::MenuItemRecord> Tree::items(uint16_t menu) const {
  std::vector<access_door::MenuItemRecord> out(16);
  size_t n = q_.menuItems(menu, out.data(), out.size());
  if (n > out.size()) {
    out.resize(n);
    n = q_.menuItems(menu, out.data(), out.size());
  }
  out.resize(std::min(n, out.size()));
  return out;
}

// The program's own top-level windows that are not dialogs show their client text.
bool Tree::showsText(const access_door::WindowRecord& r) const { return r.topLevel && !r.dialog && !r.popupMenu; }

// A length equal to the buffer size already counts as too long, since one byte must stay free
// beyond the text. A text of 600 bytes is read again into 601, and the spare byte is cut off
// afterwards.
std::string Tree::clientText(uint16_t hwnd) const {
  char buf[512];
  size_t n = q_.clientText(hwnd, buf, sizeof buf);
  if (n < sizeof buf) return std::string(buf, n);
  std::string big(n + 1, '\0');
  q_.clientText(hwnd, big.data(), big.size());
  big.resize(n);
  return big;
}

// Gives the menu line, system menu or item that the menu hangs from, or nothing if no top-level
// window among the first 256 leads to it.
std::optional<Ref> Tree::parentOfMenu(uint16_t menu) const {
  std::vector<uint16_t> all(256);
  size_t n = std::min(q_.windows(all.data(), all.size()), all.size());
  for (size_t i = 0; i < n; ++i) {
    access_door::WindowRecord r;
    if (!record(all[i], r) || !r.topLevel || r.popupMenu) continue;
    if (r.menu == menu) return Ref{Kind::MenuBar, r.hwnd, 0};
    if (r.systemMenu == menu) return Ref{Kind::SystemMenu, r.hwnd, 0};
    // The pop-ups below its menus, breadth first.
    std::vector<uint16_t> open;
    if (r.menu) open.push_back(r.menu);
    if (r.systemMenu) open.push_back(r.systemMenu);
    // The list grows while it is walked, hence the index instead of an iterator, which push_back
    // could invalidate. The limit of 64 menus for each window also ends the walk if a menu were to
    // contain itself.
    for (size_t k = 0; k < open.size() && k < 64; ++k) {
      std::vector<access_door::MenuItemRecord> its = items(open[k]);
      for (size_t j = 0; j < its.size(); ++j) {
        if (!its[j].popup) continue;
        if (its[j].popup == menu) return Ref{Kind::MenuItem, open[k], static_cast<uint16_t>(j)};
        open.push_back(its[j].popup);
      }
    }
  }
  return std::nullopt;
}

// Finds the object that opens a pop-up. A menu line's own menu is opened by nothing, so it yields
// an empty Ref, as does a menu that is not found.
Ref Tree::menuObjectOf(uint16_t menu) const {
  std::optional<Ref> parent = parentOfMenu(menu);
  if (!parent) return {};
  if (parent->kind == Kind::SystemMenu) return *parent;
  if (parent->kind == Kind::MenuItem) return *parent;
  return {};
}

// A window that shows client text is represented by its Text object, so focus lands on what can be
// read; dialogs and controls stand for themselves.
Ref Tree::objectOfWindow(uint16_t hwnd) const {
  access_door::WindowRecord r;
  if (!record(hwnd, r) || r.popupMenu) return {};
  return showsText(r) ? Ref{Kind::Text, hwnd, 0} : Ref{Kind::Window, hwnd, 0};
}

Ref Tree::focusObject() const {
  uint16_t menu = 0;
  int32_t selected = -1;
  // A selected item in an open pop-up comes before everything else. A selection of -1 means none
  // and falls through to the object that opened the pop-up.
  if (q_.openPopup(&menu, &selected) && selected >= 0) return Ref{Kind::MenuItem, menu, static_cast<uint16_t>(selected)};
  if (uint16_t owner = q_.menuOwner()) {
    // A menu line entry selected, its pop-up not open (or open with nothing selected).
    if (menu) {
      Ref m = menuObjectOf(menu);
      if (m.kind != Kind::None) return m;
    }
    (void)owner;
  }
  return objectOfWindow(q_.focus());
}

// Yields nothing when the object no longer exists or its kind does not suit the window, so a
// caller holding an old Ref must be ready for that.
std::optional<Node> Tree::describe(Ref ref) const {
  Node n;
  n.self = ref;
  access_door::WindowRecord r;
  switch (ref.kind) {
    case Kind::None:
      return std::nullopt;
    case Kind::Root:
      n.role = kRoleApplication;
      n.name = "Tavrinel";
      n.component = false;
      return n;
    case Kind::Window: {
      if (!record(ref.a, r) || r.popupMenu) return std::nullopt;
      // The Node carries the handle of the top-level window; for a child window it is filled in
      // further down, after the climb through its parents.
      n.hwnd = r.topLevel ? r.hwnd : 0;
      n.name = screen::Latin1ToUtf8(r.title);
      n.extents = r.window;
      n.states = ShownStates(r.visible);
      if (r.enabled) n.states |= Bit(kEnabled) | Bit(kSensitive);
      if (r.focused) n.states |= Bit(kFocused);
      if (r.topLevel) {
        n.parent = Ref{Kind::Root, 0, 0};
        n.role = r.dialog ? kRoleDialog : kRoleFrame;
        if (r.active) n.states |= Bit(kActive);
        if (r.style & WS_THICKFRAME) n.states |= Bit(kResizable);
        if (r.modal) n.states |= Bit(kModal);
        n.states |= Bit(kFocusable);
        return n;
      }
      n.parent = Ref{Kind::Window, r.parent, 0};
      access_door::WindowRecord top = r;
      // Each step overwrites top with its parent's record, and the loop ends at a top-level window
      // or when a parent cannot be read.
      while (!top.topLevel && record(top.parent, top)) {
      }
      n.hwnd = top.hwnd;
      switch (r.control) {
        case access_door::ControlKind::DefaultPushButton:
          n.states |= Bit(kIsDefault);
          [[fallthrough]];
        case access_door::ControlKind::PushButton:
          n.role = kRolePushButton;
          n.states |= Bit(kFocusable);
          n.action = true;
          break;
        case access_door::ControlKind::RadioButton:
          n.role = kRoleRadioButton;
          n.states |= Bit(kFocusable) | Bit(kCheckable);
          if (r.checked) n.states |= Bit(kChecked);
          n.action = true;
          break;
        case access_door::ControlKind::Label: n.role = kRoleLabel; break;
        case access_door::ControlKind::Icon: n.role = kRoleIcon; break;
        default: n.role = kRoleUnknown; break;
      }
      return n;
    }
    case Kind::MenuBar: {
      if (!record(ref.a, r) || !r.menu) return std::nullopt;
      n.hwnd = r.hwnd;
      n.role = kRoleMenuBar;
      n.parent = Ref{Kind::Window, r.hwnd, 0};
      n.extents = r.menuBar;
      n.states = ShownStates(r.visible) | Bit(kEnabled) | Bit(kSensitive);
      return n;
    }
    case Kind::SystemMenu: {
      if (!record(ref.a, r) || !r.systemMenu) return std::nullopt;
      n.hwnd = r.hwnd;
      n.role = kRoleMenu;
      n.name = "System";
      n.parent = Ref{Kind::Window, r.hwnd, 0};
      n.extents = r.systemBox;
      n.states = ShownStates(r.visible) | Bit(kEnabled) | Bit(kSensitive) | Bit(kSelectable) | Bit(kExpandable);
      uint16_t open = 0;
      int32_t selected = -1;
      q_.openPopup(&open, &selected);
      // systemMenu is known to be nonzero here, so open left at 0 cannot match it by accident.
      if (open == r.systemMenu) n.states |= Bit(kExpanded) | Bit(kSelected);
      return n;
    }
    case Kind::MenuItem: {
      std::vector<access_door::MenuItemRecord> its = items(ref.a);
      std::optional<Ref> parent = parentOfMenu(ref.a);
      // The menu may have shrunk since the Ref was made, or may no longer hang from a window.
      if (ref.b >= its.size() || !parent) return std::nullopt;
      const access_door::MenuItemRecord& it = its[ref.b];
      n.parent = *parent;
      // Only items directly in a menu line or system menu get a window handle. Below another item
      // the parent's number is a menu, not a window, so 0 is given.
      n.hwnd = parent->kind == Kind::MenuItem ? 0 : parent->a;
      n.name = ItemName(it.text);
      n.extents = it.box;
      bool inBar = parent->kind == Kind::MenuBar;
      // An item has no visible flag of its own; it counts as shown when its box has an area.
      n.states = ShownStates(!Empty(it.box)) | Bit(kSelectable);
      if (!(it.flags & (MF_GRAYED | MF_DISABLED))) n.states |= Bit(kEnabled) | Bit(kSensitive);
      uint16_t open = 0;
      int32_t selected = -1;
      q_.openPopup(&open, &selected);
      // The order of these tests decides the role: a separator is never a menu, and an item with a
      // pop-up is never a check item, even in a checkable menu.
      if (it.flags & MF_SEPARATOR) {
        n.role = kRoleSeparator;
        n.name.clear();
      } else if (it.flags & MF_POPUP) {
        n.role = kRoleMenu;
        n.states |= Bit(kExpandable);
        if (open && open == it.popup) n.states |= Bit(kExpanded) | Bit(kSelected);
      } else if (!inBar && Checkable(its)) {
        n.role = kRoleCheckMenuItem;
        n.states |= Bit(kCheckable);
        n.action = true;
      } else {
        n.role = kRoleMenuItem;
        n.action = true;
      }
      if (it.flags & MF_CHECKED) n.states |= Bit(kChecked);
      // The selection is an index into the open pop-up only, so both must match; -1 equals no item
      // index.
      if (open == ref.a && selected == ref.b) n.states |= Bit(kSelected) | Bit(kFocused);
      return n;
    }
    case Kind::Text: {
      if (!record(ref.a, r) || !showsText(r)) return std::nullopt;
      n.hwnd = r.hwnd;
      n.role = kRoleText;
      // Named by what it says, as a status line is: a reader that speaks what the
      // focused object is called when that changes (Orca) then speaks each new line.
      n.name = screen::Latin1ToUtf8(clientText(r.hwnd));
      n.parent = Ref{Kind::Window, r.hwnd, 0};
      n.extents = r.client;
      n.text = true;
      n.states = ShownStates(r.visible) | Bit(kEnabled) | Bit(kSensitive) | Bit(kFocusable) | Bit(kSingleLine) |
                 Bit(kReadOnly);
      // While a menu is in use the text gives up its focused state, even though its window keeps
      // the focus, so that it does not compete with the selected item.
      if (r.focused && !q_.menuOwner()) n.states |= Bit(kFocused);
      return n;
    }
  }
  return std::nullopt;
}

// The Refs must name the same parent that describe() reports for them, or indexInParent() will not
// find them.
std::vector<Ref> Tree::children(Ref ref) const {
  std::vector<Ref> out;
  access_door::WindowRecord r;
  switch (ref.kind) {
    case Kind::Root: {
      std::vector<uint16_t> all(256);
      size_t n = std::min(q_.windows(all.data(), all.size()), all.size());
      for (size_t i = 0; i < n; ++i)
        if (record(all[i], r) && r.topLevel && !r.popupMenu && r.visible) out.push_back(Ref{Kind::Window, r.hwnd, 0});
      break;
    }
    case Kind::Window: {
      if (!record(ref.a, r) || r.popupMenu) break;
      // The order here fixes the indexes: in a window with a menu line, system menu and text, the
      // first child window has index 3.
      if (r.topLevel) {
        if (r.menu) out.push_back(Ref{Kind::MenuBar, r.hwnd, 0});
        if (r.systemMenu) out.push_back(Ref{Kind::SystemMenu, r.hwnd, 0});
        if (showsText(r)) out.push_back(Ref{Kind::Text, r.hwnd, 0});
      }
      std::vector<uint16_t> kids(64);
      size_t n = std::min(q_.children(ref.a, kids.data(), kids.size()), kids.size());
      // Hidden child windows are listed too, unlike hidden top-level windows under the root;
      // describe() leaves out their visible states.
      for (size_t i = 0; i < n; ++i) out.push_back(Ref{Kind::Window, kids[i], 0});
      break;
    }
    case Kind::MenuBar:
    case Kind::SystemMenu: {
      if (!record(ref.a, r)) break;
      uint16_t menu = ref.kind == Kind::MenuBar ? r.menu : r.systemMenu;
      size_t n = items(menu).size();
      for (size_t i = 0; i < n; ++i) out.push_back(Ref{Kind::MenuItem, menu, static_cast<uint16_t>(i)});
      break;
    }
    case Kind::MenuItem: {
      std::vector<access_door::MenuItemRecord> its = items(ref.a);
      if (ref.b >= its.size() || !its[ref.b].popup) break;
      uint16_t menu = its[ref.b].popup;
      size_t n = items(menu).size();
      for (size_t i = 0; i < n; ++i) out.push_back(Ref{Kind::MenuItem, menu, static_cast<uint16_t>(i)});
      break;
    }
    default:
      break;
  }
  return out;
}

// Returns -1 both when the object is gone and when its parent does not list it, as with a hidden
// top-level window.
int Tree::indexInParent(Ref ref) const {
  std::optional<Node> n = describe(ref);
  if (!n) return -1;
  std::vector<Ref> siblings = children(n->parent);
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i] == ref) return static_cast<int>(i);
  return -1;
}

}  // namespace a11y
