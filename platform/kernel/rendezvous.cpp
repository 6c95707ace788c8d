// rendezvous.cpp: the per-user place of a module's instances and the connections
// between them.
#include "platform/kernel/rendezvous.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace kernel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kMagic = 0x4E525654;  // "TVRN"
constexpr uint16_t kVersion = 1;
constexpr size_t kMaxPacket = 65536;
constexpr int kLockWaitMs = 2000;  // a start-up that holds the lock longer is not waited for
constexpr int kBacklog = 16;

struct Place {
  int dir = -1;      // the place's directory
  std::string path;  // its path, for socket addresses
  int listener = -1;
  dev_t socketDevice = 0;  // the socket file under the instance's handle name
  ino_t socketInode = 0;
  int stop = -1;     // eventfd: the listener thread ends when it becomes readable
  std::thread thread;
  PeerHello self;
  PeerAnswer answer = nullptr;
  bool joined = false;
};

// Never destroyed: the listener thread may still run while the process exits.
Place& ThePlace() {
  static Place* place = new Place;
  return *place;
}

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// Waits until `fd` is ready for `events`; false at the deadline or when `stop` fires.
bool WaitFor(int fd, short events, Clock::time_point deadline, int stop) {
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {stop, POLLIN, 0}};
    int n = poll(p, stop >= 0 ? 2 : 1, RemainingMs(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (stop >= 0 && (p[1].revents & POLLIN)) return false;
    return (p[0].revents & (events | POLLHUP | POLLERR)) != 0;
  }
}

bool SendPacket(int fd, const std::vector<uint8_t>& bytes, Clock::time_point deadline, int stop = -1) {
  for (;;) {
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return static_cast<size_t>(n) == bytes.size();
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFor(fd, POLLOUT, deadline, stop)) return false;
  }
}

// One whole packet; false on a closed connection, at the deadline, or when the packet
// is larger than any this protocol sends.
bool ReceivePacket(int fd, std::vector<uint8_t>& out, Clock::time_point deadline, int stop = -1) {
  out.resize(kMaxPacket);
  for (;;) {
    iovec iov{out.data(), out.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    ssize_t n = recvmsg(fd, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n > 0) {
      if (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) return false;
      out.resize(static_cast<size_t>(n));
      return true;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFor(fd, POLLIN, deadline, stop)) return false;
  }
}

// The other end of a connection runs as this user (checked on both sides).
bool PeerIsThisUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == geteuid();
}

std::vector<uint8_t> EncodeHello(const PeerHello& h) {
  std::vector<uint8_t> out;
  WireWriter w(out);
  w.u32(kMagic);
  w.u16(kVersion);
  w.bytes(h.build, sizeof h.build);
  w.u64(h.dataSize);
  w.u16(h.handle);
  w.u64(h.order);
  return out;
}

bool DecodeHello(const std::vector<uint8_t>& in, PeerHello& h) {
  WireReader r(in);
  uint32_t magic = 0;
  uint16_t version = 0;
  if (!r.u32(magic) || !r.u16(version) || magic != kMagic || version != kVersion) return false;
  return r.bytes(h.build, sizeof h.build) && r.u64(h.dataSize) && r.u16(h.handle) && r.u64(h.order) && r.atEnd();
}

bool SameBuild(const PeerHello& a, const PeerHello& b) {
  return std::memcmp(a.build, b.build, sizeof a.build) == 0 && a.dataSize == b.dataSize;
}

std::string SocketName(HINSTANCE handle) {
  char name[16];
  std::snprintf(name, sizeof name, "%05u.sock", static_cast<unsigned>(handle));
  return name;
}

// "00007.sock" gives 7; anything else 0.
HINSTANCE HandleOfName(const char* name) {
  if (std::strlen(name) != 10 || std::strcmp(name + 5, ".sock") != 0) return 0;
  unsigned v = 0;
  for (int i = 0; i < 5; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    v = v * 10 + static_cast<unsigned>(name[i] - '0');
  }
  return v <= 0xFFFF ? static_cast<HINSTANCE>(v) : 0;
}

bool SocketAddress(const std::string& dir, const std::string& name, sockaddr_un& addr) {
  std::string path = dir + "/" + name;
  addr = sockaddr_un{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

enum class Reach { Connected, Dead, Absent };

// Connects to the socket of `handle` in the place. Dead: nothing listens there any
// more (the instance ended without withdrawing); Absent: no such entry, not ours, or
// not reachable in time.
int ConnectTo(const Place& place, HINSTANCE handle, Reach& reach, Clock::time_point deadline) {
  reach = Reach::Absent;
  std::string name = SocketName(handle);
  struct stat st {};
  if (fstatat(place.dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) return -1;
  sockaddr_un addr;
  if (!SocketAddress(place.path, name, addr)) return -1;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  for (;;) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN && RemainingMs(deadline) > 0) {
      // Its backlog is full: it is alive but busy.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if (errno == ECONNREFUSED) reach = Reach::Dead;
    close(fd);
    return -1;
  }
  if (!PeerIsThisUser(fd)) {
    close(fd);
    return -1;
  }
  reach = Reach::Connected;
  return fd;
}

// Exchanges the greetings on a new connection.
bool Greet(int fd, const PeerHello& mine, PeerHello& theirs, Clock::time_point deadline) {
  std::vector<uint8_t> reply;
  return SendPacket(fd, EncodeHello(mine), deadline) && ReceivePacket(fd, reply, deadline) &&
         DecodeHello(reply, theirs);
}

// One connection from a peer: its greeting, then its requests, each answered, until
// it closes, falls silent or is of another build or user.
void Serve(Place& place, int fd) {
  if (!PeerIsThisUser(fd)) return;
  std::vector<uint8_t> packet;
  PeerHello theirs;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPeerAnswerMs);
  if (!ReceivePacket(fd, packet, deadline, place.stop) || !DecodeHello(packet, theirs)) return;
  if (!SendPacket(fd, EncodeHello(place.self), deadline, place.stop)) return;
  if (!SameBuild(theirs, place.self)) return;
  for (;;) {
    deadline = Clock::now() + std::chrono::milliseconds(kPeerAnswerMs);
    if (!ReceivePacket(fd, packet, deadline, place.stop) || packet.empty()) return;
    std::vector<uint8_t> payload(packet.begin() + 1, packet.end());
    std::vector<uint8_t> answer;
    bool ok = place.answer && place.answer(static_cast<PeerRequest>(packet[0]), payload, answer);
    std::vector<uint8_t> reply;
    reply.reserve(1 + answer.size());
    reply.push_back(ok ? 1 : 0);
    if (ok) reply.insert(reply.end(), answer.begin(), answer.end());
    if (!SendPacket(fd, reply, deadline, place.stop)) return;
  }
}

// The listener thread: it reads only the instance data and the class records (through
// `answer`), never the window system's own tables.
void Listen(Place* place) {
  for (;;) {
    pollfd p[2] = {{place->listener, POLLIN, 0}, {place->stop, POLLIN, 0}};
    int n = poll(p, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (p[1].revents & POLLIN)) return;
    if (!(p[0].revents & POLLIN)) continue;
    int fd = accept4(place->listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      // Out of descriptors or memory: the connection waits, and so does the thread.
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    Serve(*place, fd);
    close(fd);
  }
}

// The lock of the place, held while an instance joins, and the start counter kept in
// it. -1 when the file fails its checks.
int OpenLock(int dir) {
  int fd = openat(dir, "lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return -1;
  }
  Clock::time_point until = Clock::now() + std::chrono::milliseconds(kLockWaitMs);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    // A start-up stopped while holding it: go on without, the names stay unique
    // since each is created by a link that fails when the name is taken.
    if (RemainingMs(until) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return fd;
}

uint64_t NextOrder(int lock) {
  uint8_t b[8] = {};
  uint64_t order = 0;
  if (pread(lock, b, sizeof b, 0) == static_cast<ssize_t>(sizeof b))
    for (int i = 0; i < 8; ++i) order |= static_cast<uint64_t>(b[i]) << (8 * i);
  ++order;
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(order >> (8 * i));
  if (pwrite(lock, b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) {
    // The order then only holds among the instances started from here on.
  }
  return order;
}

std::vector<HINSTANCE> ListHandles(int dir) {
  std::vector<HINSTANCE> handles;
  int copy = dup(dir);
  if (copy < 0) return handles;
  DIR* d = fdopendir(copy);
  if (!d) {
    close(copy);
    return handles;
  }
  while (dirent* e = readdir(d))
    if (HINSTANCE h = HandleOfName(e->d_name)) handles.push_back(h);
  closedir(d);
  return handles;
}

// Starts listening under a name of its own and then gives it the first free handle
// name: the socket is listening before any peer can find it. 0 when none is free.
HINSTANCE TakeHandle(Place& place, HINSTANCE highest) {
  std::string temporary = "new-" + std::to_string(getpid()) + ".sock";
  sockaddr_un addr;
  if (!SocketAddress(place.path, temporary, addr)) return 0;
  unlinkat(place.dir, temporary.c_str(), 0);  // what a copy with this process id left
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return 0;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, kBacklog) != 0) {
    close(fd);
    unlinkat(place.dir, temporary.c_str(), 0);
    return 0;
  }
  HINSTANCE taken = 0;
  // The next number after the highest one in use; once at the top, the first free one.
  for (unsigned i = 0; i < 0xFFFF && !taken; ++i) {
    HINSTANCE h = static_cast<HINSTANCE>((static_cast<unsigned>(highest) + i) % 0xFFFF + 1);
    if (linkat(place.dir, temporary.c_str(), place.dir, SocketName(h).c_str(), 0) == 0) taken = h;
    else if (errno != EEXIST) break;
  }
  unlinkat(place.dir, temporary.c_str(), 0);
  struct stat st {};
  if (!taken || fstatat(place.dir, SocketName(taken).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (taken) unlinkat(place.dir, SocketName(taken).c_str(), 0);
    close(fd);
    return 0;
  }
  place.socketDevice = st.st_dev;
  place.socketInode = st.st_ino;
  place.listener = fd;
  return taken;
}

}  // namespace

// ---- the private directories ---------------------------------------------------------

int OpenPrivateDirectory(int parent, const char* name, bool create) {
  if (!name || !name[0]) return -1;
  bool made = false;
  if (create) {
    if (mkdirat(parent, name, 0700) == 0) made = true;
    else if (errno != EEXIST) return -1;
  }
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
  // One this call made has lost only what the umask took away.
  if (ok && made && (st.st_mode & 07777) != 0700) ok = fchmod(fd, 0700) == 0 && fstat(fd, &st) == 0;
  if (!ok || (st.st_mode & 07777) != 0700) {
    close(fd);
    return -1;
  }
  return fd;
}

int OpenRuntimeDirectory(std::string& path) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    int fd = OpenPrivateDirectory(AT_FDCWD, runtime, false);
    if (fd >= 0) {
      path = runtime;
      while (path.size() > 1 && path.back() == '/') path.pop_back();
      return fd;
    }
  }
  std::string fallback = "/tmp/tavrinel-" + std::to_string(geteuid());
  int fd = OpenPrivateDirectory(AT_FDCWD, fallback.c_str(), true);
  if (fd >= 0) path = fallback;
  return fd;
}

std::string SanitizedName(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '_';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  // "." and ".." are no names of their own.
  if (out == "." || out == "..") out = "_2E" + out.substr(1);
  return out;
}

// ---- joining and leaving -------------------------------------------------------------

bool JoinPlace(const char* module, const char* display, const PeerHello& self, PeerAnswer answer, JoinResult& result) {
  Place& place = ThePlace();
  if (place.joined) {
    result.self = place.self.handle;
    result.order = place.self.order;
    return true;
  }
  std::string runtime;
  int runtimeFd = OpenRuntimeDirectory(runtime);
  if (runtimeFd < 0) return false;
  std::string name = SanitizedName(module ? module : "") + "@" + SanitizedName(display ? display : "");
  int dir = OpenPrivateDirectory(runtimeFd, name.c_str(), true);
  close(runtimeFd);
  if (dir < 0) return false;
  place.dir = dir;
  place.path = runtime + "/" + name;
  sockaddr_un probe;
  if (!SocketAddress(place.path, "new-" + std::to_string(0x7FFFFFFF) + ".sock", probe)) {
    close(dir);
    place.dir = -1;
    return false;
  }

  int lock = OpenLock(dir);
  PeerHello mine = self;
  mine.handle = 0;
  mine.order = lock >= 0 ? NextOrder(lock) : 0;

  // Every entry: a dead one is removed, the live ones of this build are candidates.
  std::vector<HINSTANCE> handles = ListHandles(dir);
  HINSTANCE highest = 0;
  PeerHello best;
  for (HINSTANCE h : handles) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPeerAnswerMs);
    Reach reach;
    int fd = ConnectTo(place, h, reach, deadline);
    if (fd < 0) {
      if (reach == Reach::Dead) unlinkat(dir, SocketName(h).c_str(), 0);
      else if (h > highest) highest = h;
      continue;
    }
    if (h > highest) highest = h;
    PeerHello theirs;
    if (Greet(fd, mine, theirs, deadline) && theirs.handle == h && SameBuild(theirs, self) &&
        (best.handle == 0 || theirs.order > best.order || (theirs.order == best.order && h > best.handle)))
      best = theirs;
    close(fd);
  }

  place.self = mine;
  place.answer = answer;
  place.stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  HINSTANCE handle = place.stop >= 0 ? TakeHandle(place, highest) : 0;
  if (lock >= 0) close(lock);  // releases it
  if (!handle) {
    if (place.stop >= 0) close(place.stop);
    close(dir);
    place = Place{};
    return false;
  }
  place.self.handle = handle;
  // The listener takes no signals: they stay with the instance's own thread.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  place.thread = std::thread(Listen, &place);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  pthread_setname_np(place.thread.native_handle(), "instance-peers");
  place.joined = true;

  result.self = handle;
  result.previous = best.handle;
  result.order = mine.order;
  return true;
}

void LeavePlace() {
  Place& place = ThePlace();
  if (!place.joined) return;
  // Withdraw the name first, so that no peer finds it while the thread stops; only if
  // it is still this instance's socket.
  std::string name = SocketName(place.self.handle);
  struct stat st {};
  if (fstatat(place.dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == place.socketDevice &&
      st.st_ino == place.socketInode)
    unlinkat(place.dir, name.c_str(), 0);
  uint64_t one = 1;
  if (write(place.stop, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
    // An eventfd write of 1 fails only at its limit, which is far away.
  }
  if (place.thread.joinable()) place.thread.join();
  close(place.listener);
  close(place.stop);
  close(place.dir);
  place = Place{};
}

bool InPlace() { return ThePlace().joined; }
HINSTANCE PlaceHandle() { return ThePlace().joined ? ThePlace().self.handle : 0; }

bool AskPeer(HINSTANCE peer, PeerRequest request, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply) {
  Place& place = ThePlace();
  if (!place.joined || peer == 0) return false;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPeerAnswerMs);
  Reach reach;
  int fd = ConnectTo(place, peer, reach, deadline);
  if (fd < 0) return false;
  PeerHello theirs;
  std::vector<uint8_t> packet;
  packet.push_back(static_cast<uint8_t>(request));
  packet.insert(packet.end(), payload.begin(), payload.end());
  bool ok = Greet(fd, place.self, theirs, deadline) && theirs.handle == peer && SameBuild(theirs, place.self) &&
            SendPacket(fd, packet, deadline) && ReceivePacket(fd, reply, deadline) && !reply.empty() &&
            reply[0] == 1;
  close(fd);
  if (!ok) {
    reply.clear();
    return false;
  }
  reply.erase(reply.begin());
  return true;
}

}  // namespace kernel
