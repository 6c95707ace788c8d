// The bridge on the accessibility bus while an assistive technology listens: the
// connection, the application's registration with the desktop, the objects' interfaces
// (access_interfaces.cpp) and the events, sent as the window system tells of changes
// (access_door.h) and only where someone listens for them.
#ifndef TAVRINEL_ACCESS_BRIDGE_H
#define TAVRINEL_ACCESS_BRIDGE_H

#include <poll.h>
#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/access/access_tree.h"
#include "platform/access/peer_server.h"
#include "platform/base/sorted_map.h"

namespace a11y {

class Bridge {
 public:
  // `globalCoordinates`: positions on the screen mean something to other programs (X11);
  // where they do not (Wayland), extents are given relative to their window.
  Bridge(const access_door::AccessQueries& queries, bool globalCoordinates);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Connects to the accessibility bus at `address` and asks the desktop to take the
  // application; false, with nothing kept, where the bus cannot be reached.
  bool join(const char* address);
  // Whether the connection is still there (false once the bus went away).
  bool connected() const { return bus_ != nullptr; }

  // The wait's part: the bus's descriptor and the direct peers', and their processing.
  int prepare(pollfd* fds, int max, int* timeoutMs);
  void ready(const pollfd* fds, int count);
  // Where a client may connect directly ("" where it cannot).
  const std::string& peerAddress() const { return peers_.address(); }

  // What the interfaces read.
  const Tree& tree() const { return tree_; }
  bool globalCoordinates() const { return global_; }
  void appendRef(sd_bus_message* m, Ref ref) const;
  void appendDesktop(sd_bus_message* m) const;
  int32_t applicationId = 0;

  // The window system's change (the door's listener forwards it).
  void changed(access_door::Change change, uint16_t handle, int32_t detail);

 private:
  void drop();
  void addObjects();
  void embed();
  void readRegisteredEvents(sd_bus_message* reply);
  bool wanted(const char* event) const;
  void addListener(const char* event);
  void removeListener(const char* event);
  enum class Any { Int, String, Object };
  void emit(Ref source, const char* event, const char* iface, const char* member, const char* detail, int32_t d1,
            int32_t d2, Any kind = Any::Int, const char* text = nullptr, Ref object = {});
  void emitState(Ref source, const char* state, bool on);
  void moveFocus(Ref to);
  void childrenChanged(Ref parent, bool added, Ref child, int index);
  bool published(Ref ref) const;
  void cacheAdded(Ref child, int index);
  void cacheRemoved(Ref child);

  static int onEmbedded(sd_bus_message* reply, void* self, sd_bus_error* error);
  static int onBusReady(sd_bus_message* reply, void* self, sd_bus_error* error);
  static int onRegisteredEvents(sd_bus_message* reply, void* self, sd_bus_error* error);
  static int onListenerRegistered(sd_bus_message* m, void* self, sd_bus_error* error);
  static int onListenerDeregistered(sd_bus_message* m, void* self, sd_bus_error* error);

  Tree tree_;
  bool global_;
  sd_bus* bus_ = nullptr;
  PeerServer peers_;
  std::string name_;  // our unique name on the bus
  std::string desktopName_, desktopPath_;
  bool embedded_ = false;
  // What the desktop's listeners asked for, as the registry says (bus name, event).
  std::vector<std::pair<std::string, std::string>> listeners_;
  Ref focused_;  // the object last told focused
  // The line each window last showed, as published: the text-changed event's deletion.
  base::SortedMap<uint16_t, std::string> shownText_;
};

// The bridge that is joined, if any (access_module.cpp): where the door's changes go.
Bridge* ListeningBridge();

// The objects' interfaces, added to the bus for the bridge (access_interfaces.cpp).
int AddInterfaces(sd_bus* bus, Bridge* bridge);

// The interfaces an object has, as "as".
int AppendInterfaces(sd_bus_message* m, const Node& n);
// The Cache's items ("((so)(so)(so)iiassusau)"): one object, and an object with all
// that lies under it, each as the window system shows it now.
int AppendCacheItem(sd_bus_message* m, const Bridge& b, const Node& n, int32_t index, int32_t childCount);
int AppendCacheItems(sd_bus_message* m, const Bridge& b, Ref top, int32_t index);

}  // namespace a11y

#endif
