#include "platform/access/access_bridge.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/access/bus_timeout.h"
#include "platform/screen/title_text.h"
#include "platform/winsys.h"

namespace a11y {

namespace {

constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kRegistryPath = "/org/a11y/atspi/registry";
constexpr const char* kRegistryInterface = "org.a11y.atspi.Registry";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";
constexpr const char* kCacheInterface = "org.a11y.atspi.Cache";

// An event's name as the registry's listeners may spell it: lower case, without the
// dashes ("Object:StateChanged:Focused" and "object:state-changed:focused" alike).
std::string Folded(const char* s) {
  std::string out;
  for (; *s; ++s)
    if (*s != '-') out += static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
  return out;
}

// The door's listener: a plain function, which finds the one bridge.
void ForwardChange(access_door::Change change, uint16_t handle, int32_t detail) {
  if (Bridge* b = ListeningBridge()) b->changed(change, handle, detail);
}

int ServePeer(sd_bus* peer, void* bridge) { return AddInterfaces(peer, static_cast<Bridge*>(bridge)); }

}  // namespace

Bridge::Bridge(const access_door::AccessQueries& queries, bool globalCoordinates)
    : tree_(queries), global_(globalCoordinates), peers_(ServePeer, this) {}

Bridge::~Bridge() { drop(); }

void Bridge::drop() {
  if (!bus_) return;
  tree_.queries().listen(nullptr);
  if (embedded_) {
    // A goodbye, sent if the socket takes it now; nothing waits for it.
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_method_call(bus_, &m, kRegistry, kRootPath, "org.a11y.atspi.Socket", "Unembed") >= 0 &&
        sd_bus_message_append(m, "(so)", name_.c_str(), kRootPath) >= 0) {
      sd_bus_message_set_expect_reply(m, 0);
      sd_bus_send(bus_, m, nullptr);
    }
    sd_bus_message_unref(m);
  }
  peers_.stop();
  sd_bus_close(bus_);
  bus_ = sd_bus_unref(bus_);
  embedded_ = false;
  listeners_.clear();
  shownText_.clear();
  focused_ = {};
}

bool Bridge::join(const char* address) {
  drop();
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return false;
  if (sd_bus_set_address(bus, address) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
    sd_bus_unref(bus);
    return false;
  }
  bus_ = bus;
  if (AddInterfaces(bus_, this) < 0) {
    drop();
    return false;
  }
  // Without it, the clients ask over the bus.
  peers_.start();
  sd_bus_match_signal_async(bus_, nullptr, kRegistry, kRegistryPath, kRegistryInterface, "EventListenerRegistered",
                            onListenerRegistered, nullptr, this);
  sd_bus_match_signal_async(bus_, nullptr, kRegistry, kRegistryPath, kRegistryInterface, "EventListenerDeregistered",
                            onListenerDeregistered, nullptr, this);
  // Our unique name is known once the bus has said hello: the first answer brings it.
  if (sd_bus_call_method_async(bus_, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetId", onBusReady, this, "") < 0) {
    drop();
    return false;
  }
  return true;
}

int Bridge::onBusReady(sd_bus_message* reply, void* self, sd_bus_error*) {
  auto* b = static_cast<Bridge*>(self);
  const char* unique = nullptr;
  if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_get_unique_name(b->bus_, &unique) < 0) return 0;
  b->name_ = unique;
  b->embed();
  return 0;
}

void Bridge::embed() {
  // The listeners first: their answer comes before the embedding's, so that what the
  // application tells as it arrives reaches those who listen.
  sd_bus_call_method_async(bus_, nullptr, kRegistry, kRegistryPath, kRegistryInterface, "GetRegisteredEvents",
                           onRegisteredEvents, this, "");
  sd_bus_message* m = nullptr;
  if (sd_bus_message_new_method_call(bus_, &m, kRegistry, kRootPath, "org.a11y.atspi.Socket", "Embed") >= 0 &&
      sd_bus_message_append(m, "(so)", name_.c_str(), kRootPath) >= 0)
    sd_bus_call_async(bus_, nullptr, m, onEmbedded, this, kCallTimeoutUsec);
  sd_bus_message_unref(m);
}

int Bridge::onEmbedded(sd_bus_message* reply, void* self, sd_bus_error*) {
  auto* b = static_cast<Bridge*>(self);
  const char* name = nullptr;
  const char* path = nullptr;
  if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "(so)", &name, &path) < 0) return 0;
  b->desktopName_ = name;
  b->desktopPath_ = path;
  b->embedded_ = true;
  // From now on the window system's changes are ours to tell.
  b->tree_.queries().listen(ForwardChange);
  // Arriving on a desktop where one of our windows is already active: told as when it
  // became so, so that a reader knows where the focus is.
  for (Ref w : b->tree_.children(Ref{Kind::Root, 0, 0}))
    if (std::optional<Node> n = b->tree_.describe(w); n && (n->states >> kActive & 1)) {
      b->emitState(w, "active", true);
      b->emit(w, "window:activate", "org.a11y.atspi.Event.Window", "Activate", "", 0, 0, Any::String, "");
    }
  b->moveFocus(b->tree_.focusObject());
  // The lines shown now: what the first text-changed event deletes.
  for (Ref w : b->tree_.children(Ref{Kind::Root, 0, 0}))
    if (b->tree_.describe(Ref{Kind::Text, w.a, 0}))
      b->shownText_[w.a] = screen::Latin1ToUtf8(b->tree_.clientText(w.a));
  return 0;
}

int Bridge::onRegisteredEvents(sd_bus_message* reply, void* self, sd_bus_error*) {
  auto* b = static_cast<Bridge*>(self);
  if (!sd_bus_message_is_method_error(reply, nullptr)) b->readRegisteredEvents(reply);
  return 0;
}

void Bridge::readRegisteredEvents(sd_bus_message* reply) {
  if (sd_bus_message_enter_container(reply, 'a', "(ss)") < 0) return;
  const char* name = nullptr;
  const char* event = nullptr;
  while (sd_bus_message_read(reply, "(ss)", &name, &event) > 0) addListener(event);
  sd_bus_message_exit_container(reply);
}

int Bridge::onListenerRegistered(sd_bus_message* m, void* self, sd_bus_error*) {
  const char* name = nullptr;
  const char* event = nullptr;
  if (sd_bus_message_read(m, "ss", &name, &event) >= 0) static_cast<Bridge*>(self)->addListener(event);
  return 0;
}

int Bridge::onListenerDeregistered(sd_bus_message* m, void* self, sd_bus_error*) {
  const char* name = nullptr;
  const char* event = nullptr;
  if (sd_bus_message_read(m, "ss", &name, &event) >= 0) static_cast<Bridge*>(self)->removeListener(event);
  return 0;
}

void Bridge::addListener(const char* event) { listeners_.push_back({"", Folded(event)}); }

void Bridge::removeListener(const char* event) {
  std::string folded = Folded(event);
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
    if (it->second == folded) {
      listeners_.erase(it);
      return;
    }
}

// A listener for "object:" hears every object event, one for
// "object:state-changed:focused" only that one: a listener's name matches an event whose
// name begins with it, part for part.
bool Bridge::wanted(const char* event) const {
  std::string e = Folded(event);
  for (const auto& [name, l] : listeners_) {
    std::string want = l;
    while (!want.empty() && want.back() == ':') want.pop_back();
    if (want.empty() || e == want) return true;
    if (e.size() > want.size() && e.compare(0, want.size(), want) == 0 && e[want.size()] == ':') return true;
  }
  return false;
}

void Bridge::appendRef(sd_bus_message* m, Ref ref) const {
  sd_bus_message_append(m, "(so)", name_.c_str(), PathOf(ref).c_str());
}

void Bridge::appendDesktop(sd_bus_message* m) const {
  if (desktopName_.empty()) sd_bus_message_append(m, "(so)", name_.c_str(), "/org/a11y/atspi/null");
  else sd_bus_message_append(m, "(so)", desktopName_.c_str(), desktopPath_.c_str());
}

int Bridge::prepare(pollfd* fds, int max, int* timeoutMs) {
  if (!bus_ || max < 1) return 0;
  fds[0].fd = sd_bus_get_fd(bus_);
  int events = sd_bus_get_events(bus_);
  fds[0].events = static_cast<short>(events < 0 ? POLLIN : events);
  fds[0].revents = 0;
  LowerTimeout(bus_, timeoutMs);
  if (fds[0].fd < 0) return 0;
  return 1 + peers_.prepare(fds + 1, max - 1, timeoutMs);
}

void Bridge::ready(const pollfd* fds, int count) {
  if (!bus_ || count < 1) return;
  // A bounded burst: a flood of requests is taken some at a time, between the
  // program's own input. Only where the bus has something (Due): a request on a
  // direct peer's connection leaves the bus unread.
  for (int i = 0; i < 64 && (i > 0 || Due(bus_, &fds[0])); ++i) {
    int r = sd_bus_process(bus_, nullptr);
    if (r < 0) {
      // The bus went away: the bridge goes with it, the program goes on.
      drop();
      return;
    }
    if (r == 0) break;
  }
  peers_.ready(fds + 1, count - 1);
}

void Bridge::emit(Ref source, const char* event, const char* iface, const char* member, const char* detail,
                  int32_t d1, int32_t d2, Any kind, const char* text, Ref object) {
  if (!bus_ || !embedded_ || !wanted(event)) return;
  sd_bus_message* m = nullptr;
  if (sd_bus_message_new_signal(bus_, &m, PathOf(source).c_str(), iface, member) < 0) return;
  int r = sd_bus_message_append(m, "sii", detail, d1, d2);
  if (r >= 0) {
    switch (kind) {
      case Any::Int: r = sd_bus_message_append(m, "v", "i", 0); break;
      case Any::String: r = sd_bus_message_append(m, "v", "s", text ? text : ""); break;
      case Any::Object:
        r = sd_bus_message_append(m, "v", "(so)", name_.c_str(), PathOf(object).c_str());
        break;
    }
  }
  if (r >= 0) r = sd_bus_message_append(m, "a{sv}", 0);
  if (r >= 0) sd_bus_send(bus_, m, nullptr);
  sd_bus_message_unref(m);
}

void Bridge::emitState(Ref source, const char* state, bool on) {
  std::string event = std::string("object:state-changed:") + state;
  emit(source, event.c_str(), "org.a11y.atspi.Event.Object", "StateChanged", state, on ? 1 : 0, 0);
}

void Bridge::moveFocus(Ref to) {
  if (to == focused_) return;
  if (focused_.kind != Kind::None && tree_.describe(focused_)) emitState(focused_, "focused", false);
  focused_ = to;
  if (to.kind == Kind::None) return;
  emitState(to, "focused", true);
  emit(to, "focus:", "org.a11y.atspi.Event.Focus", "Focus", "", 0, 0);
}

// Whether an object is in the tree the application shows: each of its parents up to the
// application has it among its children (a control of a dialog not yet shown is not).
bool Bridge::published(Ref ref) const {
  for (int depth = 0; ref.kind != Kind::Root && depth < 64; ++depth) {
    std::optional<Node> n = tree_.describe(ref);
    if (!n || tree_.indexInParent(ref) < 0) return false;
    ref = n->parent;
  }
  return ref.kind == Kind::Root;
}

// The Cache's signals go with the tree's changes, to the same listeners: a client that
// keeps a copy of the tree follows it by them.
void Bridge::cacheAdded(Ref child, int index) {
  if (!bus_ || !embedded_ || !wanted("object:children-changed:add") || !published(child)) return;
  // One signal for each object that arrived, the child first, then what lies under it.
  std::vector<std::pair<Ref, int>> todo{{child, index}};
  bool sent = true;
  while (sent && !todo.empty()) {
    auto [ref, at] = todo.back();
    todo.pop_back();
    std::optional<Node> n = tree_.describe(ref);
    if (!n) continue;
    std::vector<Ref> kids = tree_.children(ref);
    for (size_t i = kids.size(); i-- > 0;) todo.push_back({kids[i], static_cast<int>(i)});
    sd_bus_message* s = nullptr;
    sent = sd_bus_message_new_signal(bus_, &s, kCachePath, kCacheInterface, "AddAccessible") >= 0 &&
           AppendCacheItem(s, *this, *n, at, static_cast<int32_t>(kids.size())) >= 0 && sd_bus_send(bus_, s, nullptr) >= 0;
    sd_bus_message_unref(s);
  }
}

void Bridge::cacheRemoved(Ref child) {
  if (!bus_ || !embedded_ || !wanted("object:children-changed:remove")) return;
  sd_bus_message* m = nullptr;
  if (sd_bus_message_new_signal(bus_, &m, kCachePath, kCacheInterface, "RemoveAccessible") >= 0 &&
      sd_bus_message_append(m, "(so)", name_.c_str(), PathOf(child).c_str()) >= 0)
    sd_bus_send(bus_, m, nullptr);
  sd_bus_message_unref(m);
}

void Bridge::childrenChanged(Ref parent, bool added, Ref child, int index) {
  if (added) cacheAdded(child, index);
  else cacheRemoved(child);
  const char* detail = added ? "add" : "remove";
  std::string event = std::string("object:children-changed:") + detail;
  emit(parent, event.c_str(), "org.a11y.atspi.Event.Object", "ChildrenChanged", detail, index, 0, Any::Object,
       nullptr, child);
}

void Bridge::changed(access_door::Change change, uint16_t handle, int32_t detail) {
  using access_door::Change;
  if (!bus_) return;
  const Ref window{Kind::Window, handle, 0};
  access_door::WindowRecord r;
  bool known = handle && tree_.queries().describe(handle, &r);
  switch (change) {
    case Change::WindowCreated:
      // A control added to a window; top-level windows count once shown.
      if (known && !r.topLevel) childrenChanged(Ref{Kind::Window, r.parent, 0}, true, window, tree_.indexInParent(window));
      break;
    case Change::WindowShown:
      if (known && r.topLevel && !r.popupMenu)
        childrenChanged(Ref{Kind::Root, 0, 0}, true, window, tree_.indexInParent(window));
      break;
    case Change::WindowHidden:
      if (known && r.topLevel && !r.popupMenu) childrenChanged(Ref{Kind::Root, 0, 0}, false, window, -1);
      break;
    case Change::WindowDestroyed:
      if (!known || r.popupMenu) break;
      if (focused_.kind != Kind::None && tree_.describe(focused_) && tree_.describe(focused_)->hwnd == handle)
        focused_ = {};
      shownText_.erase(handle);
      if (r.topLevel) {
        if (r.visible) childrenChanged(Ref{Kind::Root, 0, 0}, false, window, tree_.indexInParent(window));
      } else {
        childrenChanged(Ref{Kind::Window, r.parent, 0}, false, window, tree_.indexInParent(window));
      }
      break;
    case Change::WindowMoved:
      break;
    case Change::TitleChanged:
      if (known && !r.popupMenu) {
        std::string name = screen::Latin1ToUtf8(r.title);
        emit(window, "object:property-change:accessible-name", "org.a11y.atspi.Event.Object", "PropertyChange",
             "accessible-name", 0, 0, Any::String, name.c_str());
      }
      break;
    case Change::Activated:
    case Change::Deactivated:
      if (known && r.topLevel && !r.popupMenu) {
        bool on = change == Change::Activated;
        emitState(window, "active", on);
        emit(window, on ? "window:activate" : "window:deactivate", "org.a11y.atspi.Event.Window",
             on ? "Activate" : "Deactivate", "", 0, 0, Any::String, "");
      }
      break;
    case Change::FocusChanged:
      if (!tree_.queries().menuOwner()) moveFocus(tree_.objectOfWindow(handle));
      break;
    case Change::ButtonChecked:
      emitState(window, "checked", detail != 0);
      break;
    case Change::MenuChecked: {
      std::vector<access_door::MenuItemRecord> items(64);
      size_t n = std::min(tree_.queries().menuItems(handle, items.data(), items.size()), items.size());
      for (size_t i = 0; i < n; ++i)
        if (items[i].id == detail && !(items[i].flags & MF_POPUP))
          emitState(Ref{Kind::MenuItem, handle, static_cast<uint16_t>(i)}, "checked", (items[i].flags & MF_CHECKED) != 0);
      break;
    }
    case Change::MenuOpened:
    case Change::MenuClosed: {
      uint16_t menu = 0;
      int32_t selected = -1;
      tree_.queries().openPopup(&menu, &selected);
      Ref object = tree_.menuObjectOf(menu);
      if (object.kind == Kind::None) break;
      bool open = change == Change::MenuOpened;
      emitState(object, "expanded", open);
      emitState(object, "selected", open);
      if (open) moveFocus(object);
      break;
    }
    case Change::MenuSelected: {
      uint16_t menu = 0;
      int32_t selected = -1;
      tree_.queries().openPopup(&menu, &selected);
      if (menu && detail >= 0) {
        Ref item{Kind::MenuItem, menu, static_cast<uint16_t>(detail)};
        emitState(item, "selected", true);
        moveFocus(item);
      }
      break;
    }
    case Change::MenuBarSelected:
      if (known && detail >= 0 && r.menu) moveFocus(Ref{Kind::MenuItem, r.menu, static_cast<uint16_t>(detail)});
      else if (known && detail == -2 && r.systemMenu) moveFocus(Ref{Kind::SystemMenu, handle, 0});
      break;
    case Change::MenuModeEnded:
      moveFocus(tree_.objectOfWindow(tree_.queries().focus()));
      break;
    case Change::ClientText: {
      if (!known) break;
      Ref text{Kind::Text, handle, 0};
      if (!tree_.describe(text)) break;
      std::string now = screen::Latin1ToUtf8(tree_.clientText(handle));
      std::string& before = shownText_[handle];
      // Lengths in characters: the window system's text has one byte a character.
      auto characters = [](const std::string& utf8) {
        int n = 0;
        for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
        return n;
      };
      if (!before.empty())
        emit(text, "object:text-changed:delete", "org.a11y.atspi.Event.Object", "TextChanged", "delete", 0,
             characters(before), Any::String, before.c_str());
      emit(text, "object:text-changed:insert", "org.a11y.atspi.Event.Object", "TextChanged", "insert", 0,
           characters(now), Any::String, now.c_str());
      emit(text, "object:property-change:accessible-name", "org.a11y.atspi.Event.Object", "PropertyChange",
           "accessible-name", 0, 0, Any::String, now.c_str());
      before = now;
      break;
    }
  }
}

}  // namespace a11y
