// Menu records: loading from resources, the system menu, and the calls that change
// menus. Drawing and choosing live in menubar.cpp and menutrack.cpp.
#include "platform/user/menu.h"

#include <memory>

#include "platform/access_door.h"
#include "platform/kernel/resource.h"
#include "platform/user/internal.h"

namespace user {

namespace {

// Keeps the menu records in one table and builds, searches and changes them. A handle is a slot
// number plus one, so handle 3 is slot 2. Slots are added at the end and never removed; a
// destroyed menu only has its handle zeroed, after which FindMenu rejects it. Menus come from a
// resource template or, for a system menu, from the window's style on first request. Pop-ups are
// menus of their own, tied to their parent by the handle in its item, so searching and destroying
// recurse through those handles.
std::vector<std::unique_ptr<Menu>> menus;  // index = handle - 1

HMENU FromTemplate(const std::vector<kernel::MenuItemTemplate>& items, bool system) {
  HMENU h = NewMenu(system);
  for (const kernel::MenuItemTemplate& t : items) {
    MenuItem item;
    // MF_END only marks the last item of a level in the template, so it is not kept as item state.
    item.flags = t.flags & static_cast<WORD>(~MF_END);
    item.id = t.id;
    item.text = t.text;
    if (t.flags & MF_POPUP) {
      item.popup = FromTemplate(t.popup, system);
      item.id = 0;
    }
    // Looked up by handle after the recursion, which may have grown the table.
    FindMenu(h)->items.push_back(item);
  }
  return h;
}

void AddItem(HMENU h, WORD flags, WORD id, const char* text) {
  MenuItem item;
  item.flags = flags;
  item.id = id;
  if (text) item.text = text;
  FindMenu(h)->items.push_back(item);
}

}  // namespace

Menu* FindMenu(HMENU menu) {
  if (menu == 0 || menu > menus.size()) return nullptr;
  Menu* m = menus[menu - 1].get();
  return (m && m->handle) ? m : nullptr;
}

HMENU NewMenu(bool system) {
  menus.push_back(std::make_unique<Menu>());
  HMENU h = static_cast<HMENU>(menus.size());
  menus.back()->handle = h;
  menus.back()->system = system;
  return h;
}

void DestroyMenuTree(HMENU menu) {
  Menu* m = FindMenu(menu);
  if (!m) return;
  for (const MenuItem& i : m->items)
    if (i.popup) DestroyMenuTree(i.popup);
  // The children go first, because the item list is the only path to their handles here. The
  // emptied record keeps its slot, so later menus keep their numbers.
  m->handle = 0;
  m->items.clear();
}

void DestroyWindowMenus(Window& w) {
  // By Windows convention a child window's menu value is its control id, which could equal the
  // handle of an unrelated menu.
  if (IsTopLevel(w)) DestroyMenuTree(w.menu);
  DestroyMenuTree(w.systemMenu);
  w.menu = 0;
  w.systemMenu = 0;
}

// Searches depth first, so the first match in menu order wins. `owner` receives the menu that
// directly holds the item, perhaps a nested pop-up. The returned pointer lasts only until that
// menu's items change.
MenuItem* FindMenuItem(HMENU menu, WORD id, HMENU* owner) {
  Menu* m = FindMenu(menu);
  if (!m) return nullptr;
  for (MenuItem& i : m->items) {
    if (i.popup) {
      if (MenuItem* found = FindMenuItem(i.popup, id, owner)) return found;
    } else if (!(i.flags & MF_SEPARATOR) && i.id == id) {
      if (owner) *owner = menu;
      return &i;
    }
  }
  return nullptr;
}

HMENU SystemMenuOf(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || !(w->style & WS_SYSMENU)) return 0;
  // A handle whose menu has been destroyed fails this test, and a new system menu is built.
  if (FindMenu(w->systemMenu)) return w->systemMenu;
  HMENU h = NewMenu(true);
  bool sizable = (w->style & WS_THICKFRAME) != 0;
  AddItem(h, MF_GRAYED, SC_RESTORE, "Restore");
  AddItem(h, 0, SC_MOVE, "Move");
  AddItem(h, sizable ? 0 : MF_GRAYED, SC_SIZE, "Size");
  AddItem(h, MF_GRAYED, SC_MINIMIZE, "Minimize");  // no minimise box in these styles
  AddItem(h, MF_GRAYED, SC_MAXIMIZE, "Maximize");
  AddItem(h, MF_SEPARATOR, 0, nullptr);
  AddItem(h, 0, SC_CLOSE, "Close");
  w->systemMenu = h;
  return h;
}

}  // namespace user

using namespace user;

HMENU LoadMenu(HINSTANCE /*hInstance*/, LPCSTR name) {
  std::span<const uint8_t> bytes = kernel::FindResource(kernel::ResourceType::Menu, name);
  if (bytes.empty()) return 0;
  std::optional<std::vector<kernel::MenuItemTemplate>> items = kernel::ParseMenuTemplate(bytes);
  if (!items) return 0;
  return FromTemplate(*items, false);
}

HMENU GetMenu(HWND hwnd) {
  Window* w = Find(hwnd);
  return (w && IsTopLevel(*w) && FindMenu(w->menu)) ? w->menu : 0;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  if (revert) {
    // Dropping the menu is enough to revert it: the next request builds a fresh one from the
    // style.
    DestroyMenuTree(w->systemMenu);
    w->systemMenu = 0;
    return 0;
  }
  return SystemMenuOf(hwnd);
}

static BOOL ChangeMenuItems(HMENU menu, WORD position, LPCSTR newItem, WORD newId, WORD flags) {
  Menu* m = FindMenu(menu);
  if (!m) return FALSE;
  MenuItem item;
  item.flags =
      flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_MENUBREAK | MF_MENUBARBREAK);
  item.id = newId;
  if (newItem && !(flags & MF_SEPARATOR)) item.text = newItem;
  if (flags & MF_POPUP) {
    // With MF_POPUP, `newId` carries the handle of the pop-up rather than a command id.
    item.popup = newId;
    item.id = 0;
  }
  // Append is tested first, then delete, then change; with none of these flags the call inserts.
  if (flags & MF_APPEND) {
    m->items.push_back(item);
    return TRUE;
  }
  // Insert, change and delete name the existing item by position or by command.
  auto locate = [&](int& index) -> bool {
    // By command, only this menu's own items are compared; pop-ups are not searched.
    if (flags & MF_BYPOSITION) {
      index = position;
      return index >= 0 && index < static_cast<int>(m->items.size());
    }
    for (size_t i = 0; i < m->items.size(); ++i)
      if (m->items[i].id == position && !(m->items[i].flags & MF_SEPARATOR)) {
        index = static_cast<int>(i);
        return true;
      }
    return false;
  };
  int index = 0;
  if (flags & MF_DELETE) {
    if (!locate(index)) return FALSE;
    m->items.erase(m->items.begin() + index);
    return TRUE;
  }
  if (flags & MF_CHANGE) {
    if (!locate(index)) return FALSE;
    // Replaces the whole item, so a check mark or graying not given again in `flags` is lost.
    m->items[index] = item;
    return TRUE;
  }
  // An insertion point that is not found means the end: position 7 in a menu of three items gives
  // index 3.
  if (!locate(index)) index = static_cast<int>(m->items.size());
  m->items.insert(m->items.begin() + index, item);
  return TRUE;
}

BOOL ChangeMenu(HMENU menu, WORD position, LPCSTR newItem, WORD newId, WORD flags) {
  if (!ChangeMenuItems(menu, position, newItem, newId, flags)) return FALSE;
  // A bar with other items may take another number of lines.
  for (HWND h : AllWindows())
    if (Window* w = Find(h); w && IsTopLevel(*w) && w->menu == menu) MenuBarChanged(h);
  return TRUE;
}

SHORT CheckMenuItem(HMENU menu, WORD id, WORD check) {
  HMENU holder = 0;
  MenuItem* item = FindMenuItem(menu, id, &holder);
  if (!item) return -1;
  SHORT previous = (item->flags & MF_CHECKED) ? MF_CHECKED : MF_UNCHECKED;
  if (check & MF_CHECKED) item->flags |= MF_CHECKED;
  else item->flags &= static_cast<WORD>(~MF_CHECKED);
  // Told only on a real change, and with the menu that holds the item, which may be a pop-up of
  // `menu`. Checking an already checked item just returns MF_CHECKED.
  if ((check & MF_CHECKED) != (previous & MF_CHECKED)) access_door::Tell(access_door::Change::MenuChecked, holder, id);
  return previous;
}
