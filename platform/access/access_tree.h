// The objects the bridge publishes, as the window system shows them now: each is named
// by a small reference (what it is and the handles that find it), and everything else
// (role, name, states, parent, children, where it lies) is asked of the window system
// (access_door.h) at the moment it is wanted, never kept.
#ifndef TAVRINEL_ACCESS_TREE_H
#define TAVRINEL_ACCESS_TREE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/access_door.h"

namespace a11y {

enum class Kind : uint8_t {
  None = 0,
  Root,        // the application
  Window,      // a top-level window or a control: a = its handle
  MenuBar,     // a = the window
  SystemMenu,  // a = the window
  MenuItem,    // a = the menu, b = the item's index in it
  Text,        // the text last drawn in window a's client area
};

struct Ref {
  Kind kind = Kind::None;
  uint16_t a = 0, b = 0;
  bool operator==(const Ref&) const = default;
};

// Each object's path under the application's bus name, and back; nothing for a path
// that names no object of ours.
std::string PathOf(Ref ref);
std::optional<Ref> RefOfPath(const char* path);
// As a pointer-sized value, which the bus library hands back to the interfaces' calls.
inline void* Pack(Ref r) {
  return reinterpret_cast<void*>((uintptr_t(r.kind) << 32) | (uintptr_t(r.a) << 16) | r.b);
}
inline Ref Unpack(void* p) {
  auto v = reinterpret_cast<uintptr_t>(p);
  return Ref{static_cast<Kind>(v >> 32), static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v)};
}

// The protocol's roles and states that we use, by their numbers.
enum Role : uint32_t {
  kRoleCheckMenuItem = 8, kRoleDialog = 16, kRoleFrame = 23, kRoleIcon = 26, kRoleLabel = 29, kRoleMenu = 33,
  kRoleMenuBar = 34, kRoleMenuItem = 35, kRolePushButton = 43, kRoleRadioButton = 44, kRoleSeparator = 50,
  kRoleText = 61, kRoleUnknown = 67, kRoleApplication = 75,
};
enum State : uint32_t {
  kActive = 1, kChecked = 4, kEnabled = 8, kExpandable = 9, kExpanded = 10, kFocusable = 11, kFocused = 12,
  kModal = 16, kResizable = 21, kSelectable = 22, kSelected = 23, kSensitive = 24, kShowing = 25,
  kSingleLine = 26, kVisible = 30, kIsDefault = 39, kCheckable = 41, kReadOnly = 43,
};

struct Node {
  Ref self;
  uint32_t role = kRoleUnknown;
  std::string name;  // UTF-8
  uint64_t states = 0;  // bit n: state n
  Ref parent;
  access_door::Box extents;  // on the screen; empty where not shown
  bool component = true, text = false, action = false;
  uint16_t hwnd = 0;  // the top-level window it lies in, 0 for the application
};

class Tree {
 public:
  explicit Tree(const access_door::AccessQueries& q) : q_(q) {}

  // Nothing for an object that is gone (a window destroyed, an item removed).
  std::optional<Node> describe(Ref ref) const;
  std::vector<Ref> children(Ref ref) const;
  // Its place among its parent's children, -1 when it is none of them.
  int indexInParent(Ref ref) const;

  // The object that has the keyboard focus as a reader sees it: the open menu's
  // selected item, the window that has the focus (its text, for a window that shows
  // one), or none.
  Ref focusObject() const;
  // The object of a window's handle (its text for a window that shows one).
  Ref objectOfWindow(uint16_t hwnd) const;
  // The menu object that a pop-up of `menu` belongs to: the item whose pop-up it is, or
  // the system menu of its window.
  Ref menuObjectOf(uint16_t menu) const;

  // The text of window `hwnd`'s client area, in the window system's encoding.
  std::string clientText(uint16_t hwnd) const;

  const access_door::AccessQueries& queries() const { return q_; }

 private:
  bool record(uint16_t hwnd, access_door::WindowRecord& r) const;
  std::vector<access_door::MenuItemRecord> items(uint16_t menu) const;
  std::optional<Ref> parentOfMenu(uint16_t menu) const;
  bool showsText(const access_door::WindowRecord& r) const;

  const access_door::AccessQueries& q_;
};

}  // namespace a11y

#endif
