// The objects' interfaces on the accessibility bus: Accessible, Component, Text, Action
// and, for the application, Application and the Cache. Each call finds its object from
// the path (access_tree.h) and asks the window system at that moment; an object that is
// gone answers as unknown, as the bus library does for any path it does not know.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/access/access_bridge.h"
#include "platform/access/text_boundaries.h"
#include "platform/screen/title_text.h"

namespace a11y {

namespace {

// Every object's path lies below this prefix. The interfaces are registered on it as fallbacks, so
// objects that come and go need no registration of their own: Find decides for each call whether
// the path names something.
constexpr const char* kPrefix = "/org/a11y/atspi/accessible";

// Set by AddInterfaces and shared by the handlers of every connection. The userdata sd-bus hands
// to a handler is a packed object reference and not the bridge, so the handlers reach the tree
// through this pointer. It must therefore stay valid for as long as a connection with these
// vtables is being processed.
Bridge* bridge = nullptr;

// ---- finding objects -----------------------------------------------------------------

enum class Needs { Any, Component, Text, Action, Root };

// Follows sd-bus's contract for find callbacks: 0 means that nothing is here under this interface,
// and a positive result means that the value in `found` becomes the handler's userdata. A path
// that parses is not enough, since the tree must also be able to describe the object now.
int Find(const char* path, void** found, Needs needs) {
  std::optional<Ref> ref = RefOfPath(path);
  if (!ref || !bridge) return 0;
  std::optional<Node> n = bridge->tree().describe(*ref);
  if (!n) return 0;
  // An object without the capability is treated as not having the interface at all. These tests
  // and the ones in AppendInterfaces must agree, or an object would advertise an interface that
  // its calls cannot find.
  switch (needs) {
    case Needs::Any: break;
    case Needs::Component: if (!n->component) return 0; break;
    case Needs::Text: if (!n->text) return 0; break;
    case Needs::Action: if (!n->action) return 0; break;
    case Needs::Root: if (ref->kind != Kind::Root) return 0; break;
  }
  *found = Pack(*ref);
  return 1;
}

// The finders differ only in the need they fix. Each interface is registered with its own, which
// is how one path can answer for Accessible and yet be unknown to Text or Action.
int FindAny(sd_bus*, const char* path, const char*, void*, void** found, sd_bus_error*) {
  return Find(path, found, Needs::Any);
}
int FindComponent(sd_bus*, const char* path, const char*, void*, void** found, sd_bus_error*) {
  return Find(path, found, Needs::Component);
}
int FindText(sd_bus*, const char* path, const char*, void*, void** found, sd_bus_error*) {
  return Find(path, found, Needs::Text);
}
int FindAction(sd_bus*, const char* path, const char*, void*, void** found, sd_bus_error*) {
  return Find(path, found, Needs::Action);
}
// Application is registered on the same prefix as the others, so this finder is what confines it
// to the root object.
int FindRoot(sd_bus*, const char* path, const char*, void*, void** found, sd_bus_error*) {
  return Find(path, found, Needs::Root);
}

// The object of a call, described now; it may have gone since it was found.
std::optional<Node> NodeOf(void* userdata) { return bridge->tree().describe(Unpack(userdata)); }

// Fills in the error and returns the negative number sd-bus derives from it. A handler can thus
// write `return Gone(error)` and the caller receives this error in place of a reply.
int Gone(sd_bus_error* error) {
  return sd_bus_error_set(error, "org.freedesktop.DBus.Error.UnknownObject", "The object is gone");
}

// Builds a reply with `fill`, which appends its values.
template <typename Fill>
int ReplyWith(sd_bus_message* call, Fill fill) {
  // Meant for replies that need a loop, a container or one of the bridge's append methods. `fill`
  // runs before this function returns, so the lambdas passed in may capture the handler's locals
  // by reference.
  sd_bus_message* reply = nullptr;
  int r = sd_bus_message_new_method_return(call, &reply);
  if (r < 0) return r;
  r = fill(reply);
  // With a null bus the message goes out on the connection it was created for. That matters
  // because the call may have come over a direct peer's connection and not over the bus.
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  // Gives up this function's own reference whether or not the reply was sent; a queued message is
  // held by the connection. If `fill` failed, nothing was sent and the negative result makes
  // sd-bus answer with an error.
  sd_bus_message_unref(reply);
  return r;
}

// Also serves GetLocalizedRoleName, so the localized name is this same English text. A role added
// to the tree needs a case here, or it is announced as "unknown".
const char* RoleName(uint32_t role) {
  switch (role) {
    case kRoleCheckMenuItem: return "check menu item";
    case kRoleDialog: return "dialog";
    case kRoleFrame: return "frame";
    case kRoleIcon: return "icon";
    case kRoleLabel: return "label";
    case kRoleMenu: return "menu";
    case kRoleMenuBar: return "menu bar";
    case kRoleMenuItem: return "menu item";
    case kRolePushButton: return "push button";
    case kRoleRadioButton: return "radio button";
    case kRoleSeparator: return "separator";
    case kRoleText: return "text";
    case kRoleApplication: return "application";
    default: return "unknown";
  }
}

}  // namespace

// Used by both GetInterfaces and the cache items, so the two list the same names in the same
// order. An object with a component and an action but no text gives Accessible, Component, Action.
// After a failed append the container is left open, and the caller has to discard the message.
int AppendInterfaces(sd_bus_message* m, const Node& n) {
  int r = sd_bus_message_open_container(m, 'a', "s");
  if (r >= 0) r = sd_bus_message_append(m, "s", "org.a11y.atspi.Accessible");
  if (r >= 0 && n.self.kind == Kind::Root) r = sd_bus_message_append(m, "s", "org.a11y.atspi.Application");
  if (r >= 0 && n.component) r = sd_bus_message_append(m, "s", "org.a11y.atspi.Component");
  if (r >= 0 && n.text) r = sd_bus_message_append(m, "s", "org.a11y.atspi.Text");
  if (r >= 0 && n.action) r = sd_bus_message_append(m, "s", "org.a11y.atspi.Action");
  return r < 0 ? r : sd_bus_message_close_container(m);
}

// Appends one structure in the fixed order of its signature: the object, the application's root,
// the parent, the index, the child count, the interfaces, the name, the role, an empty description
// and the states. The values carry no labels, so changing their order would change their meaning
// for the client.
int AppendCacheItem(sd_bus_message* m, const Bridge& b, const Node& n, int32_t index, int32_t childCount) {
  int r = sd_bus_message_open_container(m, 'r', "(so)(so)(so)iiassusau");
  if (r < 0) return r;
  b.appendRef(m, n.self);
  b.appendRef(m, Ref{Kind::Root, 0, 0});
  // The root's parent is not in this tree. It is the desktop reference received on embedding, or
  // the null path while none has been received.
  if (n.self.kind == Kind::Root) b.appendDesktop(m);
  else b.appendRef(m, n.parent);
  r = sd_bus_message_append(m, "ii", index, childCount);
  if (r >= 0) r = AppendInterfaces(m, n);
  // The 2 is the length of the "au" array: the 64 state bits travel as two 32-bit words, low word
  // first. State bit 33, for example, arrives as bit 1 of the second word. GetState splits them in
  // the same way.
  if (r >= 0)
    r = sd_bus_message_append(m, "susau", n.name.c_str(), n.role, "", 2, static_cast<uint32_t>(n.states),
                              static_cast<uint32_t>(n.states >> 32));
  return r < 0 ? r : sd_bus_message_close_container(m);
}

// Walks the tree depth first, so a parent is written before its children. The caller opens the
// surrounding array; this function only adds elements to it.
int AppendCacheItems(sd_bus_message* m, const Bridge& b, Ref top, int32_t index) {
  std::optional<Node> n = b.tree().describe(top);
  // An object that vanished during the walk adds nothing and counts as success, so the rest of the
  // tree is still delivered.
  if (!n) return 0;
  // The list is fetched once and used for both the announced child count and the recursion, so the
  // indices passed down run from 0 to that count less one.
  std::vector<Ref> kids = b.tree().children(top);
  int r = AppendCacheItem(m, b, *n, index, static_cast<int32_t>(kids.size()));
  for (size_t i = 0; r >= 0 && i < kids.size(); ++i) r = AppendCacheItems(m, b, kids[i], static_cast<int32_t>(i));
  return r;
}

namespace {

// ---- Accessible ----------------------------------------------------------------------

int GetName(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
            sd_bus_error* error) {
  std::optional<Node> n = NodeOf(userdata);
  if (!n) return Gone(error);
  return sd_bus_message_append(reply, "s", n->name.c_str());
}

// Shared by Description, Locale and AccessibleId. The answer does not depend on the object, so it
// is not looked up again.
int GetEmpty(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "s", "");
}

int GetParent(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
              sd_bus_error* error) {
  std::optional<Node> n = NodeOf(userdata);
  if (!n) return Gone(error);
  if (n->self.kind == Kind::Root) bridge->appendDesktop(reply);
  else bridge->appendRef(reply, n->parent);
  return 0;
}

int GetChildCount(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                  sd_bus_error*) {
  // Counts the same list that GetChildAtIndex and GetChildren use, so while the tree stays
  // unchanged the valid indices are 0 up to this count less one.
  return sd_bus_message_append(reply, "i", static_cast<int32_t>(bridge->tree().children(Unpack(userdata)).size()));
}

// The array is opened and closed even when there are no children, because the reply's signature
// demands an array and an empty one is a valid answer.
int AppendChildren(sd_bus_message* m, const std::vector<Ref>& kids) {
  int r = sd_bus_message_open_container(m, 'a', "(so)");
  for (size_t i = 0; r >= 0 && i < kids.size(); ++i) bridge->appendRef(m, kids[i]);
  return r < 0 ? r : sd_bus_message_close_container(m);
}

int GetChildAtIndex(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  int32_t index = 0;
  int r = sd_bus_message_read(call, "i", &index);
  if (r < 0) return r;
  std::vector<Ref> kids = bridge->tree().children(Unpack(userdata));
  // With three children, 0 to 2 are accepted, while -1 and 3 are refused with an error. The cast
  // keeps the comparison between signed numbers.
  if (index < 0 || index >= static_cast<int32_t>(kids.size()))
    return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "No child at that index");
  return ReplyWith(call, [&](sd_bus_message* m) {
    bridge->appendRef(m, kids[index]);
    return 0;
  });
}

int GetChildren(sd_bus_message* call, void* userdata, sd_bus_error*) {
  std::vector<Ref> kids = bridge->tree().children(Unpack(userdata));
  return ReplyWith(call, [&](sd_bus_message* m) { return AppendChildren(m, kids); });
}

int GetIndexInParent(sd_bus_message* call, void* userdata, sd_bus_error*) {
  Ref ref = Unpack(userdata);
  // The root has no position within this application, so it reports -1, the same index GetItems
  // gives it in the cache.
  int32_t index = ref.kind == Kind::Root ? -1 : bridge->tree().indexInParent(ref);
  return sd_bus_reply_method_return(call, "i", index);
}

int GetRelationSet(sd_bus_message* call, void*, sd_bus_error*) {
  // In sd-bus's argument lists an array is preceded by its length. The 0 is that length, so the
  // reply is an empty array and no elements follow.
  return sd_bus_reply_method_return(call, "a(ua(so))", 0);
}

int GetRole(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  std::optional<Node> n = NodeOf(userdata);
  if (!n) return Gone(error);
  return sd_bus_reply_method_return(call, "u", n->role);
}

int GetRoleName(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  std::optional<Node> n = NodeOf(userdata);
  if (!n) return Gone(error);
  return sd_bus_reply_method_return(call, "s", RoleName(n->role));
}

int GetState(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  std::optional<Node> n = NodeOf(userdata);
  if (!n) return Gone(error);
  return sd_bus_reply_method_return(call, "au", 2, static_cast<uint32_t>(n->states),
                                    static_cast<uint32_t>(n->states >> 32));
}

int GetAttributes(sd_bus_message* call, void*, sd_bus_error*) {
  // One dictionary entry: the 1 is the number of entries, followed by its key and its value.
  return sd_bus_reply_method_return(call, "a{ss}", 1, "toolkit", "Tavrinel");
}

// All objects here belong to one application, so the answer is the root whichever object was
// asked.
int GetApplication(sd_bus_message* call, void*, sd_bus_error*) {
  return ReplyWith(call, [&](sd_bus_message* m) {
    bridge->appendRef(m, Ref{Kind::Root, 0, 0});
    return 0;
  });
}

int GetInterfaces(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  std::optional<Node> n = NodeOf(userdata);
  if (!n) return Gone(error);
  return ReplyWith(call, [&](sd_bus_message* m) { return AppendInterfaces(m, *n); });
}

// For a method the first signature is what the handler reads and the second what it must reply
// with; sd-bus refuses a call whose arguments do not fit before the handler runs. A change to
// either string has to go with a change to its handler. The unprivileged flag opens a method to
// ordinary callers, whom sd-bus would otherwise check for privileges.
const sd_bus_vtable kAccessible[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Name", "s", GetName, 0, 0),
    SD_BUS_PROPERTY("Description", "s", GetEmpty, 0, 0),
    SD_BUS_PROPERTY("Parent", "(so)", GetParent, 0, 0),
    SD_BUS_PROPERTY("ChildCount", "i", GetChildCount, 0, 0),
    SD_BUS_PROPERTY("Locale", "s", GetEmpty, 0, 0),
    SD_BUS_PROPERTY("AccessibleId", "s", GetEmpty, 0, 0),
    SD_BUS_METHOD("GetChildAtIndex", "i", "(so)", GetChildAtIndex, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetChildren", "", "a(so)", GetChildren, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetIndexInParent", "", "i", GetIndexInParent, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetRelationSet", "", "a(ua(so))", GetRelationSet, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetRole", "", "u", GetRole, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetRoleName", "", "s", GetRoleName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetLocalizedRoleName", "", "s", GetRoleName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetState", "", "au", GetState, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAttributes", "", "a{ss}", GetAttributes, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetApplication", "", "(so)", GetApplication, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetInterfaces", "", "as", GetInterfaces, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// ---- Component -------------------------------------------------------------------------

enum CoordType : uint32_t { kScreen = 0, kWindow = 1, kParent = 2 };

// An object's extents in the coordinates asked for: on the screen where positions there
// mean something (X11), else relative to its window (Wayland), as for kWindow.
access_door::Box ExtentsIn(const Node& n, uint32_t coords) {
  // The stored extents are screen positions, and the other systems are reached by subtracting an
  // origin. For a window at (100, 200), an object spanning (110, 230) to (190, 260) becomes (10,
  // 30) to (90, 60).
  access_door::Box b = n.extents;
  int dx = 0, dy = 0;
  // Tested before the window case, so coordinates relative to the parent mean the same on X11 and
  // Wayland. If the parent cannot be described, the origin stays (0, 0).
  if (coords == kParent) {
    if (std::optional<Node> p = bridge->tree().describe(n.parent)) {
      dx = p->extents.left;
      dy = p->extents.top;
    }
  } else if (coords == kWindow || !bridge->globalCoordinates()) {
    access_door::WindowRecord w;
    // An object with no window handle, or whose window is already gone, keeps its stored position.
    if (n.hwnd && bridge->tree().queries().describe(n.hwnd, &w)) {
      dx = w.window.left;
      dy = w.window.top;
    }
  }
  return {b.left - dx, b.top - dy, b.right - dx, b.bottom - dy};
}

bool Inside(const Node& n, int32_t x, int32_t y, uint32_t coords) {
  access_door::Box b = ExtentsIn(n, coords);
  // The left and top edges belong to the box and the right and bottom edges do not. A box from 10
  // to 90 contains x = 10 and x = 89 but not 90, so a point on the border of two adjoining boxes
  // falls in just one.
  return n.extents.right > n.extents.left && x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

int Contains(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  int32_t x = 0, y = 0;
  uint32_t coords = 0;
  int r = sd_bus_message_read(call, "iiu", &x, &y, &coords);
  if (r < 0) return r;
  std::optional<Node> n = NodeOf(userdata);
  if (!n) return Gone(error);
  // The "b" type takes an int from the variable arguments, which is what a bool is promoted to
  // there.
  return sd_bus_reply_method_return(call, "b", Inside(*n, x, y, coords));
}

int GetAccessibleAtPoint(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  int32_t x = 0, y = 0;
  uint32_t coords = 0;
  int r = sd_bus_message_read(call, "iiu", &x, &y, &coords);
  if (r < 0) return r;
  if (!NodeOf(userdata)) return Gone(error);
  // The child there that is shown (the last of overlapping ones, drawn above the others).
  Ref hit;
  // Only direct children are tried, so a client finds the innermost object by asking each hit in
  // turn. With kParent, each child is measured from its own parent's corner.
  for (Ref kid : bridge->tree().children(Unpack(userdata)))
    if (std::optional<Node> k = bridge->tree().describe(kid); k && (k->states >> kShowing & 1) && Inside(*k, x, y, coords))
      hit = kid;
  // If no child matched, `hit` is still a default Ref, and that is sent as the answer in place of
  // an error.
  return ReplyWith(call, [&](sd_bus_message* m) {
    bridge->appendRef(m, hit);
    return 0;
  });
}

int GetExtents(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  uint32_t coords = 0;
  int r = sd_bus_message_read(call, "u", &coords);
  if (r < 0) return r;
  std::optional<Node> n = NodeOf(userdata);
  if (!n) return Gone(error);
  access_door::Box b = ExtentsIn(*n, coords);
  // The protocol wants a position and a size, not two corners: (10, 30) to (90, 60) goes out as
  // 10, 30, 80, 30. It is one structure here, whereas the Text interface sends the same four
  // numbers separately.
  return sd_bus_reply_method_return(call, "(iiii)", b.left, b.top, b.right - b.left, b.bottom - b.top);
}

int GetPosition(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  uint32_t coords = 0;
  int r = sd_bus_message_read(call, "u", &coords);
  if (r < 0) return r;
  std::optional<Node> n = NodeOf(userdata);
  if (!n) return Gone(error);
  access_door::Box b = ExtentsIn(*n, coords);
  return sd_bus_reply_method_return(call, "ii", b.left, b.top);
}

// A size is the same in every coordinate system, so no coordinate type is read and the stored
// extents serve directly.
int GetSize(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  std::optional<Node> n = NodeOf(userdata);
  if (!n) return Gone(error);
  return sd_bus_reply_method_return(call, "ii", n->extents.right - n->extents.left, n->extents.bottom - n->extents.top);
}

// The place in the tree decides: a window directly under the root is 7 and a menu item under
// another menu item is 5. The rest, including controls and menu items whose parent is not a menu
// item, are 3.
int GetLayer(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  std::optional<Node> n = NodeOf(userdata);
  if (!n) return Gone(error);
  // The protocol's layers: 3 a widget, 5 a pop-up, 7 a window.
  uint32_t layer = n->self.kind == Kind::Window && n->parent.kind == Kind::Root ? 7
                   : n->self.kind == Kind::MenuItem && n->parent.kind == Kind::MenuItem ? 5 : 3;
  return sd_bus_reply_method_return(call, "u", layer);
}

int GetMDIZOrder(sd_bus_message* call, void*, sd_bus_error*) { return sd_bus_reply_method_return(call, "n", 0); }
// Answers the requests that are not supported: taking the focus, moving the caret and changing the
// selection. It changes nothing, does not look at the arguments and tells the client so with
// false.
int ReplyFalse(sd_bus_message* call, void*, sd_bus_error*) { return sd_bus_reply_method_return(call, "b", 0); }
// The value has to be written as a double. The "d" type reads a double from the variable
// arguments, and an integer 1 would be misread.
int GetAlpha(sd_bus_message* call, void*, sd_bus_error*) { return sd_bus_reply_method_return(call, "d", 1.0); }

const sd_bus_vtable kComponent[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Contains", "iiu", "b", Contains, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAccessibleAtPoint", "iiu", "(so)", GetAccessibleAtPoint, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetExtents", "u", "(iiii)", GetExtents, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetPosition", "u", "ii", GetPosition, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetSize", "", "ii", GetSize, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetLayer", "", "u", GetLayer, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetMDIZOrder", "", "n", GetMDIZOrder, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GrabFocus", "", "b", ReplyFalse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAlpha", "", "d", GetAlpha, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// ---- Text ----------------------------------------------------------------------------
// The window system's text has one byte a character (ISO 8859-1): offsets are bytes of
// it, and each piece goes out in UTF-8.

std::string TextOf(void* userdata) { return bridge->tree().clientText(Unpack(userdata).a); }

int GetCharacterCount(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                      sd_bus_error*) {
  // Counts bytes of the one-byte text, which equals its characters. An "é" counts as one here
  // although Slice sends it as two bytes of UTF-8.
  return sd_bus_message_append(reply, "i", static_cast<int32_t>(TextOf(userdata).size()));
}

int GetCaretOffset(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "i", 0);
}

// Cuts [start, end) out of the one-byte text and converts only then, so the offsets never fall
// inside a UTF-8 sequence. A negative or too large end means the end of the text. With five
// characters, (1, -1) gives the last four, (-3, 2) the first two and (4, 2) nothing.
std::string Slice(const std::string& text, int start, int end) {
  int n = static_cast<int>(text.size());
  if (end < 0 || end > n) end = n;
  start = std::clamp(start, 0, n);
  // A reversed range must stop here: the negative length would turn into a huge unsigned one, and
  // substr would return the whole tail.
  if (end <= start) return {};
  return screen::Latin1ToUtf8(text.substr(start, end - start));
}

int GetText(sd_bus_message* call, void* userdata, sd_bus_error*) {
  int32_t start = 0, end = 0;
  int r = sd_bus_message_read(call, "ii", &start, &end);
  if (r < 0) return r;
  return sd_bus_reply_method_return(call, "s", Slice(TextOf(userdata), start, end).c_str());
}

// The offsets sent back are those of the one-byte text and not of the UTF-8 string beside them, so
// a client can use them in its next call.
int ReplyPiece(sd_bus_message* call, const std::string& text, Piece p) {
  return sd_bus_reply_method_return(call, "sii", Slice(text, p.start, p.end).c_str(), p.start, p.end);
}

// The function that picks the piece is a template argument, because a vtable entry needs a plain
// function pointer. One body thus yields the handlers for the text at, before and after an offset.
template <Piece (*Which)(std::string_view, int, Boundary)>
int TextPiece(sd_bus_message* call, void* userdata, sd_bus_error*) {
  int32_t offset = 0;
  uint32_t type = 0;
  int r = sd_bus_message_read(call, "iu", &offset, &type);
  if (r < 0) return r;
  // Held in a local because the picking function takes a view into the text and the slice is cut
  // from it afterwards.
  std::string text = TextOf(userdata);
  // Numbers above 6 are lowered to 6 before the cast, so a client's 9 is handled as 6 and the
  // enumeration never receives a larger value.
  return ReplyPiece(call, text, Which(text, offset, static_cast<Boundary>(std::min<uint32_t>(type, 6))));
}

// Characters and words are looked up. Every other granularity, including numbers the protocol does
// not define, gets the whole text as one piece, so a text of 12 characters gives offsets 0 and 12.
int GetStringAtOffset(sd_bus_message* call, void* userdata, sd_bus_error*) {
  int32_t offset = 0;
  uint32_t granularity = 0;
  int r = sd_bus_message_read(call, "iu", &offset, &granularity);
  if (r < 0) return r;
  std::string text = TextOf(userdata);
  // Granularities: 0 a character, 1 a word, 2 a sentence, 3 a line, 4 a paragraph.
  Piece p = granularity == 0 ? PieceAt(text, offset, Boundary::Char)
            : granularity == 1 ? WordAt(text, offset)
                               : Piece{0, static_cast<int>(text.size())};
  return ReplyPiece(call, text, p);
}

int GetCharacterAtOffset(sd_bus_message* call, void* userdata, sd_bus_error*) {
  int32_t offset = 0;
  int r = sd_bus_message_read(call, "i", &offset);
  if (r < 0) return r;
  std::string text = TextOf(userdata);
  // An offset outside the text gives 0. The byte goes through unsigned char so that 0xE9 becomes
  // 233 and not a negative number; in ISO 8859-1 the byte is also the Unicode code point.
  int32_t c = offset >= 0 && offset < static_cast<int32_t>(text.size()) ? static_cast<unsigned char>(text[offset]) : 0;
  return sd_bus_reply_method_return(call, "i", c);
}

int GetNSelections(sd_bus_message* call, void*, sd_bus_error*) { return sd_bus_reply_method_return(call, "i", 0); }

// Goes with the selection count of 0: whichever selection is asked for, the range is empty.
int GetSelection(sd_bus_message* call, void*, sd_bus_error*) { return sd_bus_reply_method_return(call, "ii", 0, 0); }

int GetTextAttributes(sd_bus_message* call, void* userdata, sd_bus_error*) {
  // The first 0 is the length of an empty attribute dictionary and the second is where the run
  // starts. The run ends at the text's length, so the whole text is a single run without
  // attributes, whatever offset was asked about.
  return sd_bus_reply_method_return(call, "a{ss}ii", 0, 0, static_cast<int32_t>(TextOf(userdata).size()));
}

int GetAttributeRun(sd_bus_message* call, void* userdata, sd_bus_error*) {
  return sd_bus_reply_method_return(call, "a{ss}ii", 0, 0, static_cast<int32_t>(TextOf(userdata).size()));
}

int GetDefaultAttributes(sd_bus_message* call, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(call, "a{ss}", 0);
}

// The text's own place, for a character or a range of it: the client area it is drawn
// across.
int ReplyTextPlace(sd_bus_message* call, void* userdata, sd_bus_error* error, uint32_t coords) {
  // The extents are those of the whole object, so every character and every range of one text
  // reports the same rectangle.
  std::optional<Node> n = NodeOf(userdata);
  if (!n) return Gone(error);
  access_door::Box b = ExtentsIn(*n, coords);
  return sd_bus_reply_method_return(call, "iiii", b.left, b.top, b.right - b.left, b.bottom - b.top);
}

int GetCharacterExtents(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  int32_t offset = 0;
  uint32_t coords = 0;
  // Arguments can only be read in order, so the offset is taken out to reach the coordinate type
  // and is not used further.
  int r = sd_bus_message_read(call, "iu", &offset, &coords);
  return r < 0 ? r : ReplyTextPlace(call, userdata, error, coords);
}

int GetRangeExtents(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  int32_t start = 0, end = 0;
  uint32_t coords = 0;
  int r = sd_bus_message_read(call, "iiu", &start, &end, &coords);
  return r < 0 ? r : ReplyTextPlace(call, userdata, error, coords);
}

// Positions of single characters are not worked out, so -1 reports that no character was found at
// the point.
int GetOffsetAtPoint(sd_bus_message* call, void*, sd_bus_error*) { return sd_bus_reply_method_return(call, "i", -1); }

const sd_bus_vtable kText[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("CharacterCount", "i", GetCharacterCount, 0, 0),
    SD_BUS_PROPERTY("CaretOffset", "i", GetCaretOffset, 0, 0),
    SD_BUS_METHOD("GetText", "ii", "s", GetText, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetTextAtOffset", "iu", "sii", TextPiece<PieceAt>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetTextBeforeOffset", "iu", "sii", TextPiece<PieceBefore>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetTextAfterOffset", "iu", "sii", TextPiece<PieceAfter>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetStringAtOffset", "iu", "sii", GetStringAtOffset, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetCharacterAtOffset", "i", "i", GetCharacterAtOffset, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetNSelections", "", "i", GetNSelections, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetSelection", "i", "ii", GetSelection, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAttributes", "i", "a{ss}ii", GetTextAttributes, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAttributeRun", "ib", "a{ss}ii", GetAttributeRun, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetDefaultAttributes", "", "a{ss}", GetDefaultAttributes, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetDefaultAttributeSet", "", "a{ss}", GetDefaultAttributes, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetCharacterExtents", "iu", "iiii", GetCharacterExtents, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetRangeExtents", "iiu", "iiii", GetRangeExtents, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetOffsetAtPoint", "iiu", "i", GetOffsetAtPoint, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetCaretOffset", "i", "b", ReplyFalse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AddSelection", "ii", "b", ReplyFalse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RemoveSelection", "i", "b", ReplyFalse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetSelection", "iii", "b", ReplyFalse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// ---- Action ----------------------------------------------------------------------------

int GetNActions(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  // Only objects with an action get past FindAction, and each of them has exactly one. Index 0 is
  // therefore the only one that ActionText names and DoAction carries out.
  return sd_bus_message_append(reply, "i", 1);
}

int ActionText(sd_bus_message* call, void*, sd_bus_error*) {
  int32_t index = 0;
  int r = sd_bus_message_read(call, "i", &index);
  if (r < 0) return r;
  // An index other than 0 gives an empty name and not an error.
  return sd_bus_reply_method_return(call, "s", index == 0 ? "click" : "");
}

int ActionEmpty(sd_bus_message* call, void*, sd_bus_error*) { return sd_bus_reply_method_return(call, "s", ""); }

int GetActions(sd_bus_message* call, void*, sd_bus_error*) {
  // One element, given by the leading 1, with the action's name, description and key binding. The
  // last two are empty, as ActionEmpty answers for them singly.
  return sd_bus_reply_method_return(call, "a(sss)", 1, "click", "", "");
}

// Answers at once; the click itself is made through the queue once the program looks at
// it again, so that what it opens (a modal dialog) does not hold this answer back.
int DoAction(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  int32_t index = 0;
  int r = sd_bus_message_read(call, "i", &index);
  if (r < 0) return r;
  std::optional<Node> n = NodeOf(userdata);
  if (!n) return Gone(error);
  // Stays false for an index other than 0 and for objects that are neither windows nor menu items,
  // so such a request is answered with a refusal and not an error.
  bool done = false;
  if (index == 0) {
    const access_door::AccessQueries& q = bridge->tree().queries();
    if (n->self.kind == Kind::Window) done = q.click(access_door::ClickTarget::Control, n->self.a, 0);
    else if (n->self.kind == Kind::MenuItem) done = q.click(access_door::ClickTarget::MenuCommand, n->self.a, n->self.b);
  }
  // Passes on what the click request returned. The effects of the click come later and are not
  // part of this answer.
  return sd_bus_reply_method_return(call, "b", done);
}

const sd_bus_vtable kAction[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("NActions", "i", GetNActions, 0, 0),
    SD_BUS_METHOD("GetDescription", "i", "s", ActionEmpty, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetName", "i", "s", ActionText, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetLocalizedName", "i", "s", ActionText, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetKeyBinding", "i", "s", ActionEmpty, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetActions", "", "a(sss)", GetActions, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("DoAction", "i", "b", DoAction, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// ---- Application, Cache --------------------------------------------------------------

int GetToolkitName(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "s", "Tavrinel");
}
int GetVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "s", "1.0");
}
int GetAtspiVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "s", "2.1");
}
int GetId(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "i", bridge->applicationId);
}
// Stores the number in the bridge, where GetId reads it back. The bus and the direct peers share
// the one value.
int SetId(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void*, sd_bus_error*) {
  return sd_bus_message_read(value, "i", &bridge->applicationId);
}
int GetLocale(sd_bus_message* call, void*, sd_bus_error*) { return sd_bus_reply_method_return(call, "s", ""); }
int GetApplicationBusAddress(sd_bus_message* call, void*, sd_bus_error*) {
  // An empty address tells the client that it cannot connect directly, and it goes on asking over
  // the bus.
  return sd_bus_reply_method_return(call, "s", bridge->peerAddress().c_str());
}

// The constant flag promises clients that the value will not change, so they may keep it. Id is
// writable and must not carry that flag.
const sd_bus_vtable kApplication[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ToolkitName", "s", GetToolkitName, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Version", "s", GetVersion, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AtspiVersion", "s", GetAtspiVersion, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_WRITABLE_PROPERTY("Id", "i", GetId, SetId, 0, 0),
    SD_BUS_METHOD("GetLocale", "u", "s", GetLocale, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetApplicationBusAddress", "", "s", GetApplicationBusAddress, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// The cache a client fills itself from: every object as the window system shows it at
// the moment of the call, so that nothing answered is older than the question.
int GetItems(sd_bus_message* call, void*, sd_bus_error*) {
  return ReplyWith(call, [&](sd_bus_message* m) {
    // The element signature must be the very structure that AppendCacheItem opens, or sd-bus
    // refuses the append.
    int r = sd_bus_message_open_container(m, 'a', "((so)(so)(so)iiassusau)");
    if (r >= 0) r = AppendCacheItems(m, *bridge, Ref{Kind::Root, 0, 0}, -1);
    // On failure the half-built array is dropped by ReplyWith, so a client receives the whole tree
    // or an error but never a truncated list.
    return r < 0 ? r : sd_bus_message_close_container(m);
  });
}

// The two signals are only declared here. Bridge::cacheAdded and Bridge::cacheRemoved build and
// send them, and must keep to these signatures. AddAccessible carries one element of what GetItems
// returns.
const sd_bus_vtable kCache[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetItems", "", "a((so)(so)(so)iiassusau)", GetItems, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("AddAccessible", "((so)(so)(so)iiassusau)", 0),
    SD_BUS_SIGNAL("RemoveAccessible", "(so)", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

// Called for the bus when the bridge joins and again for a direct peer's connection, each of which
// needs its own registrations. The null slots tie the vtables to the life of the connection, so
// nothing has to be removed by hand. The first failure stops the sequence and is returned;
// Bridge::join then gives up the connection.
int AddInterfaces(sd_bus* bus, Bridge* b) {
  bridge = b;
  int r = sd_bus_add_fallback_vtable(bus, nullptr, kPrefix, "org.a11y.atspi.Accessible", kAccessible, FindAny, nullptr);
  if (r >= 0)
    r = sd_bus_add_fallback_vtable(bus, nullptr, kPrefix, "org.a11y.atspi.Component", kComponent, FindComponent, nullptr);
  if (r >= 0) r = sd_bus_add_fallback_vtable(bus, nullptr, kPrefix, "org.a11y.atspi.Text", kText, FindText, nullptr);
  if (r >= 0) r = sd_bus_add_fallback_vtable(bus, nullptr, kPrefix, "org.a11y.atspi.Action", kAction, FindAction, nullptr);
  if (r >= 0)
    r = sd_bus_add_fallback_vtable(bus, nullptr, kPrefix, "org.a11y.atspi.Application", kApplication, FindRoot,
                                   nullptr);
  // The cache has one fixed path, so it is registered as an ordinary object without a finder. Its
  // handlers receive no object reference and must not unpack their userdata.
  if (r >= 0) r = sd_bus_add_object_vtable(bus, nullptr, "/org/a11y/atspi/cache", "org.a11y.atspi.Cache", kCache, nullptr);
  return r;
}

}  // namespace a11y
