// Direct connections from the bridge's clients. A client library that finds an address
// in Application.GetApplicationBusAddress connects to it and asks its questions there,
// one hop instead of two through the accessibility bus's daemon; events still go out on
// the bus. The socket is an abstract one of this process, and a peer of another user is
// refused at once.
#ifndef TAVRINEL_ACCESS_PEER_SERVER_H
#define TAVRINEL_ACCESS_PEER_SERVER_H

#include <poll.h>
#include <systemd/sd-bus.h>

#include <string>
#include <vector>

#include "platform/access/bus_timeout.h"

namespace a11y {

class PeerServer {
 public:
  // `serve` adds the objects' interfaces to a new peer's connection.
  using Serve = int (*)(sd_bus* peer, void* context);
  PeerServer(Serve serve, void* context) : serve_(serve), context_(context) {}
  ~PeerServer() { stop(); }
  PeerServer(const PeerServer&) = delete;
  PeerServer& operator=(const PeerServer&) = delete;

  // Listens; false where no socket can be had (the clients keep to the bus).
  bool start();
  void stop();
  // The address the clients are told ("" while not listening).
  const std::string& address() const { return address_; }

  // The wait's part: the listening socket and each peer's connection.
  int prepare(pollfd* fds, int max, int* timeoutMs);
  void ready(const pollfd* fds, int count);

  // The most peers at once (a screen reader and a tool or two); more are refused, and
  // such a client asks over the bus instead.
  static constexpr int kMaxPeers = 4;

 private:
  void accept();

  Serve serve_;
  void* context_;
  int listener_ = -1;
  std::string address_;
  std::vector<sd_bus*> peers_;
};

}  // namespace a11y

#endif
