// What the accessibility watch (tavrinel-access.so, access_watch.cpp) calls of the
// bridge (tavrinel-access-bridge.so, bridge_module.cpp), which it loads the first time an
// assistive technology listens: while nobody does, the objects' tree, their interfaces
// and the direct peers' server stay on disk, and only the watch and sd-bus are mapped.
// There is at most one bridge at a time.
#ifndef TAVRINEL_ACCESS_BRIDGE_CALLS_H
#define TAVRINEL_ACCESS_BRIDGE_CALLS_H

struct pollfd;

extern "C" struct AccessBridgeCalls {
  // Connects to the accessibility bus at `address` and asks the desktop to take the
  // application (access_bridge.h); false, with nothing kept, where the bus cannot be
  // reached.
  bool (*join)(const char* address, bool globalCoordinates);
  // Leaves the accessibility bus; nothing where not joined.
  void (*leave)(void);
  // Whether the bridge is on the bus (false once the bus went away: it left).
  bool (*connected)(void);
  // The wait's part: the bridge's descriptors, and their processing.
  int (*prepare)(pollfd* fds, int max, int* timeoutMs);
  void (*ready)(const pollfd* fds, int count);
};

#endif
