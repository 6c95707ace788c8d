#include "platform/access/peer_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace a11y {

bool PeerServer::start() {
  stop();
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // An abstract name: nothing left on a file system when the process ends, however it
  // ends. The counter keeps a name of an earlier joining (its peers may linger) apart.
  static unsigned joining = 0;
  char name[80];
  int length = std::snprintf(name, sizeof name, "tavrinel-atspi-%ld-%u", static_cast<long>(getpid()), ++joining);
  sockaddr_un at{};
  at.sun_family = AF_UNIX;
  std::memcpy(at.sun_path + 1, name, static_cast<size_t>(length));
  socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
  if (bind(fd, reinterpret_cast<sockaddr*>(&at), size) < 0 || listen(fd, kMaxPeers) < 0) {
    close(fd);
    return false;
  }
  listener_ = fd;
  address_ = std::string("unix:abstract=") + name;
  return true;
}

void PeerServer::stop() {
  for (sd_bus* peer : peers_) {
    sd_bus_close(peer);
    sd_bus_unref(peer);
  }
  peers_.clear();
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
  address_.clear();
}

void PeerServer::accept() {
  int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  ucred who{};
  socklen_t size = sizeof who;
  if (static_cast<int>(peers_.size()) >= kMaxPeers || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &who, &size) < 0 ||
      who.uid != geteuid()) {
    close(fd);
    return;
  }
  sd_bus* peer = nullptr;
  sd_id128_t id;
  if (sd_bus_new(&peer) < 0) {
    close(fd);
    return;
  }
  // The bus takes the descriptor from here on, and closes it with itself.
  if (sd_id128_randomize(&id) < 0 || sd_bus_set_fd(peer, fd, fd) < 0 || sd_bus_set_server(peer, 1, id) < 0 ||
      sd_bus_start(peer) < 0 || serve_(peer, context_) < 0) {
    sd_bus_close(peer);
    sd_bus_unref(peer);
    return;
  }
  peers_.push_back(peer);
}

int PeerServer::prepare(pollfd* fds, int max, int* timeoutMs) {
  int n = 0;
  if (listener_ >= 0 && n < max) fds[n++] = {listener_, POLLIN, 0};
  for (sd_bus* peer : peers_) {
    if (n >= max) break;
    int events = sd_bus_get_events(peer);
    fds[n++] = {sd_bus_get_fd(peer), static_cast<short>(events < 0 ? POLLIN : events), 0};
    LowerTimeout(peer, timeoutMs);
  }
  return n;
}

void PeerServer::ready(const pollfd* fds, int count) {
  // The peers' descriptors follow the listening socket's, in order, as prepare wrote them.
  int at = listener_ >= 0 ? 1 : 0;
  for (auto it = peers_.begin(); it != peers_.end(); ++at) {
    if (!Due(*it, at < count ? &fds[at] : nullptr)) {
      ++it;
      continue;
    }
    bool gone = false;
    // A bounded burst, as on the bus: a flooding peer waits for the program's input.
    for (int i = 0; i < 64; ++i) {
      int r = sd_bus_process(*it, nullptr);
      if (r < 0) gone = true;
      if (r <= 0) break;
    }
    if (gone) {
      sd_bus_close(*it);
      sd_bus_unref(*it);
      it = peers_.erase(it);
    } else {
      ++it;
    }
  }
  if (listener_ >= 0 && count > 0 && (fds[0].revents & POLLIN)) accept();
}

}  // namespace a11y
