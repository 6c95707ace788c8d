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

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kernel {

namespace {

// The monotonic clock, read from the system itself: std::chrono::steady_clock::now() is
// in libstdc++.so, which the program does not load (cmake/cxx_runtime.cmake).
struct Clock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<Clock>;
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return time_point(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec));
  }
};
using std::chrono::milliseconds;

constexpr uint32_t kMagic = 0x4E525654;  // "TVRN"
constexpr uint16_t kVersion = 2;         // 2: the greeting says whether the instance offers itself
constexpr size_t kMaxPacket = 65536;
constexpr int kBacklog = 16;
constexpr size_t kMaxConnections = 64;  // served at once; more wait in the backlog
// Of a join's kJoinWaitMs, the talk with the peers ends by this; the rest is for the
// lock, which is held only for a moment.
constexpr int kTalkWaitMs = kJoinWaitMs - 50;
// The longest name an instance puts in its place: "new-<process id>.sock".
constexpr const char* kLongestName = "new-2147483647.sock";

struct Place {
  UniqueFd dir;      // the place's directory
  std::string path;  // its path, for socket addresses
  UniqueFd listener;
  dev_t socketDevice = 0;  // the socket file under the instance's handle name
  ino_t socketInode = 0;
  UniqueFd stop;  // eventfd: the listener thread ends when it becomes readable
  pthread_t thread{};
  bool listening = false;  // `thread` runs
  PeerHello self;  // its `offered` is `offered` below
  std::atomic<bool> offered{false};
  PeerAnswer answer = nullptr;
  Clock::time_point startupAskUntil;  // until offered, requests to peers end by then
};

// The place joined, between JoinPlace and LeavePlace. Not destroyed at exit: the
// listener thread may still run while the process exits.
Place* joined = nullptr;
// JoinAt found the place removed by the last copy leaving it.
bool placeRemoved = false;

void SleepMs(int ms) {
  timespec t{0, ms * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// Waits until `fd` is ready for `events`; false at the deadline.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, RemainingMs(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    return (p.revents & (events | POLLHUP | POLLERR)) != 0;
  }
}

enum class Io { Done, Wait, Failed };

// One whole packet if one has come. Failed on a closed connection, or when the packet
// is larger than any this protocol sends.
Io TryReceive(int fd, std::vector<uint8_t>& out) {
  out.resize(kMaxPacket);
  for (;;) {
    iovec iov{out.data(), out.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    ssize_t n = recvmsg(fd, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n > 0) {
      if (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) return Io::Failed;
      out.resize(static_cast<size_t>(n));
      return Io::Done;
    }
    if (n == 0) return Io::Failed;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? Io::Wait : Io::Failed;
  }
}

// Sends a packet whole without waiting: every packet here is the one unanswered
// packet on its connection, so there is room for it unless the other end is not
// reading.
bool TrySend(int fd, const std::vector<uint8_t>& bytes) {
  for (;;) {
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return static_cast<size_t>(n) == bytes.size();
    if (errno != EINTR) return false;
  }
}

bool ReceivePacket(int fd, std::vector<uint8_t>& out, Clock::time_point deadline) {
  for (;;) {
    Io io = TryReceive(fd, out);
    if (io != Io::Wait) return io == Io::Done;
    if (!WaitFor(fd, POLLIN, deadline)) return false;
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
  w.u8(h.offered ? 1 : 0);
  return out;
}

bool DecodeHello(const std::vector<uint8_t>& in, PeerHello& h) {
  WireReader r(in);
  uint32_t magic = 0;
  uint16_t version = 0;
  uint8_t offered = 0;
  if (!r.u32(magic) || !r.u16(version) || magic != kMagic || version != kVersion) return false;
  if (!r.bytes(h.build, sizeof h.build) || !r.u64(h.dataSize) || !r.u16(h.handle) || !r.u64(h.order) ||
      !r.u8(offered) || !r.atEnd() || offered > 1)
    return false;
  h.offered = offered == 1;
  return true;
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

// The socket file of `handle` in the place, when it is one of this user's.
bool FindSocket(const Place& place, HINSTANCE handle, struct stat& st) {
  return fstatat(place.dir.get(), SocketName(handle).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISSOCK(st.st_mode) && st.st_uid == geteuid();
}

UniqueFd NewSocket() { return UniqueFd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)); }

// Connects to the socket of `handle` in the place, waiting while its backlog is full
// (it is alive but busy). None when there is no such socket of ours, nothing listens
// there, it runs as another user, or the deadline passes.
UniqueFd ConnectTo(const Place& place, HINSTANCE handle, Clock::time_point deadline) {
  struct stat st {};
  sockaddr_un addr;
  if (!FindSocket(place, handle, st) || !SocketAddress(place.path, SocketName(handle), addr)) return {};
  UniqueFd fd = NewSocket();
  if (!fd) return {};
  for (;;) {
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN || RemainingMs(deadline) == 0) return {};
    SleepMs(2);
  }
  if (!PeerIsThisUser(fd.get())) return {};
  return fd;
}

PeerHello CurrentHello(const Place& place) {
  PeerHello hello = place.self;
  hello.offered = place.offered.load();
  return hello;
}

// ---- answering: the listener thread --------------------------------------------------

// A connection from a peer: its greeting, answered with ours, then its requests,
// each answered, until it closes, falls silent, or is of another build or user.
struct Connection {
  UniqueFd fd;
  bool greeted = false;
  Clock::time_point deadline;  // dropped when silent until then
};

// One packet that came over `c`; false when the connection is to end.
bool Handle(const Place& place, Connection& c, const std::vector<uint8_t>& packet) {
  if (!c.greeted) {
    PeerHello theirs;
    if (!DecodeHello(packet, theirs) || !TrySend(c.fd.get(), EncodeHello(CurrentHello(place)))) return false;
    c.greeted = true;
    return SameBuild(theirs, place.self);
  }
  if (packet.empty()) return false;
  std::vector<uint8_t> payload(packet.begin() + 1, packet.end());
  std::vector<uint8_t> answer;
  bool ok = place.answer && place.answer(static_cast<PeerRequest>(packet[0]), payload, answer);
  std::vector<uint8_t> reply;
  reply.reserve(1 + answer.size());
  reply.push_back(ok ? 1 : 0);
  if (ok) reply.insert(reply.end(), answer.begin(), answer.end());
  return TrySend(c.fd.get(), reply);
}

// Takes the connections waiting on the listener. When as many are open as may be
// served at once, each new one takes the place of the one silent the longest: peers
// that hold connections open without a word keep no starting copy from an answer.
void AcceptAll(const Place& place, std::vector<Connection>& connections) {
  for (size_t taken = 0; taken < kBacklog + kMaxConnections; ++taken) {
    int fd = accept4(place.listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors or memory: the connection waits, and so does the thread.
      if (errno != EAGAIN && errno != EWOULDBLOCK) SleepMs(10);
      return;
    }
    UniqueFd owned(fd);
    if (!PeerIsThisUser(fd)) continue;
    Connection fresh{std::move(owned), false, Clock::now() + milliseconds(kPeerAnswerMs)};
    if (connections.size() < kMaxConnections) {
      connections.push_back(std::move(fresh));
      continue;
    }
    auto stalest = std::min_element(connections.begin(), connections.end(),
                                    [](const Connection& a, const Connection& b) { return a.deadline < b.deadline; });
    *stalest = std::move(fresh);
  }
}

// The listener thread serves every connection at once, so that a peer that is slow
// or silent holds up no other. It reads only the instance data and the class records
// (through `answer`), never the window system's own tables.
void Listen(Place* place) {
  std::vector<Connection> connections;
  std::vector<pollfd> polled;
  std::vector<uint8_t> packet;
  for (;;) {
    polled.clear();
    polled.push_back({place->stop.get(), POLLIN, 0});
    polled.push_back({place->listener.get(), POLLIN, 0});
    Clock::time_point soonest = Clock::time_point::max();
    for (const Connection& c : connections) {
      polled.push_back({c.fd.get(), POLLIN, 0});
      soonest = std::min(soonest, c.deadline);
    }
    int timeout = connections.empty() ? -1 : RemainingMs(soonest) + 1;
    int n = poll(polled.data(), polled.size(), timeout);
    if (n < 0 && errno != EINTR) return;
    if (n > 0 && (polled[0].revents & POLLIN)) return;
    Clock::time_point now = Clock::now();
    size_t kept = 0;
    for (size_t i = 0; i < connections.size(); ++i) {
      Connection& c = connections[i];
      short events = n > 0 ? polled[i + 2].revents : 0;
      bool keep = true;
      if (events & POLLIN) {
        Io io = TryReceive(c.fd.get(), packet);
        if (io == Io::Done) {
          keep = Handle(*place, c, packet);
          c.deadline = Clock::now() + milliseconds(kPeerAnswerMs);
        } else {
          keep = io == Io::Wait;
        }
      } else if (events & (POLLHUP | POLLERR | POLLNVAL)) {
        keep = false;
      } else if (c.deadline <= now) {
        keep = false;
      }
      if (!keep) continue;
      if (kept != i) connections[kept] = std::move(c);
      ++kept;
    }
    connections.erase(connections.begin() + static_cast<long>(kept), connections.end());
    if (n > 0 && (polled[1].revents & POLLIN)) AcceptAll(*place, connections);
  }
}

// ---- joining: the newest peers first ------------------------------------------------

// One peer as the join talks to it: connect, greet, and, when it is of this build and
// offers itself, the join's asks one after another.
struct Talk {
  enum class Step { Waiting, Connect, Greeting, Reply, Over };
  HINSTANCE handle = 0;
  Step step = Step::Waiting;
  UniqueFd fd;
  sockaddr_un addr{};
  struct stat socketFile {};  // what was found under its name
  bool dead = false;          // nothing listens on its socket any more
  PeerHello hello;
  bool answered = false;  // every ask answered and the replies accepted
  bool refused = false;   // every ask answered, the replies refused
  std::vector<std::vector<uint8_t>> replies;

  void end() {
    step = Step::Over;
    fd.reset();  // at once, so that the peer's thread is free for others
  }
  bool live() const { return step == Step::Connect || step == Step::Greeting || step == Step::Reply; }
};

// The name of the build's record in the place.
std::string BuildRecordName(const uint8_t (&build)[32]) {
  static const char hex[] = "0123456789abcdef";
  std::string name = "build-";
  for (size_t i = 0; i < 16; ++i) {
    name += hex[build[i] >> 4];
    name += hex[build[i] & 15];
  }
  return name;
}

// The build's record, when there is one of this user's (a regular file of at most
// kMaxBuildRecord bytes); empty otherwise.
std::vector<uint8_t> ReadBuildRecord(int dir, const uint8_t (&build)[32]) {
  std::vector<uint8_t> record;
  UniqueFd fd(openat(dir, BuildRecordName(build).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      st.st_size > static_cast<off_t>(kMaxBuildRecord))
    return record;
  record.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < record.size()) {
    ssize_t n = read(fd.get(), record.data() + got, record.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  record.resize(got);
  return record;
}

// What the join asks and how it takes the answers.
struct Asking {
  const PeerHello& mine;
  int dir;  // the place's directory
  std::vector<uint8_t> hello;
  const std::vector<PeerAsk>& asks;
  PeerCheck check;
  // The build's record, read when the first peer has answered in full: that peer has
  // offered itself, so the first instance of this build has written it by then.
  bool recordRead = false;
  std::vector<uint8_t> record;
};

// Sends the next ask, or, when all are answered, looks at the replies.
void AskNext(Talk& t, Asking& asking) {
  if (t.replies.size() == asking.asks.size()) {
    if (asking.check && !asking.recordRead) {
      asking.record = ReadBuildRecord(asking.dir, asking.mine.build);
      asking.recordRead = true;
    }
    t.answered = !asking.check || asking.check(t.replies, asking.record);
    t.refused = !t.answered;
    return t.end();
  }
  const PeerAsk& ask = asking.asks[t.replies.size()];
  std::vector<uint8_t> packet(1, static_cast<uint8_t>(ask.request));
  packet.insert(packet.end(), ask.payload.begin(), ask.payload.end());
  if (!TrySend(t.fd.get(), packet)) return t.end();
  t.step = Talk::Step::Reply;
}

// Connects, or tries again later while the peer's backlog is full, and greets it.
void Connect(Talk& t, const Asking& asking) {
  for (;;) {
    if (connect(t.fd.get(), reinterpret_cast<const sockaddr*>(&t.addr), sizeof t.addr) == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return;
    t.dead = errno == ECONNREFUSED;
    t.end();
    return;
  }
  if (!PeerIsThisUser(t.fd.get()) || !TrySend(t.fd.get(), asking.hello)) return t.end();
  t.step = Talk::Step::Greeting;
}

void StartTalk(const Place& place, Talk& t, const Asking& asking) {
  t.step = Talk::Step::Over;
  if (!FindSocket(place, t.handle, t.socketFile) || !SocketAddress(place.path, SocketName(t.handle), t.addr)) return;
  t.fd = NewSocket();
  if (!t.fd) return;
  t.step = Talk::Step::Connect;
  Connect(t, asking);
}

// What came from the peer: its greeting, then its replies.
void Advance(Talk& t, Asking& asking) {
  std::vector<uint8_t> packet;
  Io io = TryReceive(t.fd.get(), packet);
  if (io == Io::Wait) return;
  if (io == Io::Failed) return t.end();
  if (t.step == Talk::Step::Greeting) {
    if (!DecodeHello(packet, t.hello) || t.hello.handle != t.handle || !SameBuild(t.hello, asking.mine) ||
        !t.hello.offered)
      return t.end();
    return AskNext(t, asking);
  }
  if (packet.empty() || packet[0] != 1) return t.end();
  t.replies.emplace_back(packet.begin() + 1, packet.end());
  AskNext(t, asking);
}

// How long the join waits on the peers it is talking to before it asks the next ones
// too, doubling their number each time: a peer that answers at once costs one talk,
// while stopped or silent ones are passed over in a few steps.
constexpr int kWidenMs = 10;

// Talks to the peers in `talks` (the most recently started first) until the first of
// them that has not failed has answered, or the deadline passes. The index of the
// peer taken; talks.size() for none.
size_t TalkNewestFirst(const Place& place, std::vector<Talk>& talks, Asking& asking,
                       Clock::time_point deadline) {
  size_t started = 0;
  size_t wave = 1;
  Clock::time_point widenAt = Clock::now() + milliseconds(kWidenMs);
  std::vector<pollfd> polled;
  std::vector<Talk*> waiting;
  for (;;) {
    size_t front = 0;
    while (front < started && talks[front].step == Talk::Step::Over && !talks[front].answered) ++front;
    if (front < started && talks[front].answered) return front;
    if (front == talks.size()) return talks.size();
    Clock::time_point now = Clock::now();
    if (now >= widenAt) {
      wave = std::min(wave * 2, talks.size());
      widenAt = now + milliseconds(kWidenMs);
    }
    size_t live = 0;
    for (size_t i = 0; i < started; ++i) live += talks[i].live() ? 1 : 0;
    while (started < talks.size() && live < wave) {
      StartTalk(place, talks[started], asking);
      live += talks[started++].live() ? 1 : 0;
    }
    polled.clear();
    waiting.clear();
    bool connecting = false;
    for (size_t i = 0; i < started; ++i) {
      Talk& t = talks[i];
      if (t.step == Talk::Step::Connect) connecting = true;
      if (t.step == Talk::Step::Greeting || t.step == Talk::Step::Reply) {
        polled.push_back({t.fd.get(), POLLIN, 0});
        waiting.push_back(&t);
      }
    }
    int left = RemainingMs(deadline);
    if (left == 0) break;
    // Nothing in flight: every peer has been asked and is over, as the front tells.
    if (!connecting && waiting.empty()) continue;
    int timeout = left;
    if (started < talks.size()) timeout = std::min(timeout, std::max(1, RemainingMs(widenAt)));
    if (connecting) timeout = std::min(timeout, 2);
    int n = poll(polled.data(), polled.size(), timeout);
    if (n < 0 && errno != EINTR) break;
    for (size_t i = 0; n > 0 && i < waiting.size(); ++i)
      if (polled[i].revents) Advance(*waiting[i], asking);
    for (size_t i = 0; i < started; ++i)
      if (talks[i].step == Talk::Step::Connect) Connect(talks[i], asking);
  }
  // At the deadline: the most recent of those that answered.
  for (size_t i = 0; i < started; ++i)
    if (talks[i].answered) return i;
  return talks.size();
}

// The lock file of the place, which keeps the start counter; `locked` when this
// instance holds it. None when the file fails its checks.
UniqueFd OpenLock(int dir, Clock::time_point until, bool& locked) {
  locked = false;
  UniqueFd fd(openat(dir, "lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return fd;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return {};
  for (;;) {
    if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      locked = true;
      break;
    }
    // A start-up stopped while holding it: go on without. The names stay unique,
    // since each is created by a link that fails when the name is taken.
    if ((errno != EWOULDBLOCK && errno != EINTR) || RemainingMs(until) == 0) break;
    SleepMs(1);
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

// The lock file keeps, after the start counter, the order of the instance that took
// each handle: 8 bytes at 8 * handle.
void KeepOrderOfHandle(int lock, HINSTANCE handle, uint64_t order) {
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(order >> (8 * i));
  if (pwrite(lock, b, sizeof b, 8 * static_cast<off_t>(handle)) != static_cast<ssize_t>(sizeof b)) {
    // The handle then counts as one of the oldest: it is asked later, but still asked.
  }
}

// The orders of the instances that took `handles`, read outside the lock: one being
// written may read as older, which only matters for an instance still joining, and
// such a one does not offer itself yet. 0 for one not known.
std::vector<uint64_t> OrdersOfHandles(int dir, const std::vector<HINSTANCE>& handles) {
  std::vector<uint64_t> orders(handles.size(), 0);
  UniqueFd fd(openat(dir, "lock", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return orders;
  for (size_t i = 0; i < handles.size(); ++i) {
    uint8_t b[8] = {};
    if (pread(fd.get(), b, sizeof b, 8 * static_cast<off_t>(handles[i])) != static_cast<ssize_t>(sizeof b)) continue;
    for (int k = 0; k < 8; ++k) orders[i] |= static_cast<uint64_t>(b[k]) << (8 * k);
  }
  return orders;
}

// "new-1234.sock" gives 1234; anything else 0.
pid_t StartingProcessOfName(const char* name) {
  if (std::strncmp(name, "new-", 4) != 0) return 0;
  long v = 0;
  const char* p = name + 4;
  for (; *p >= '0' && *p <= '9' && v <= 0x7FFFFFFF; ++p) v = v * 10 + (*p - '0');
  return p > name + 4 && std::strcmp(p, ".sock") == 0 && v > 0 && v <= 0x7FFFFFFF ? static_cast<pid_t>(v) : 0;
}

// The handles in use in the place, and the names under which copies are taking one.
struct Names {
  std::vector<HINSTANCE> handles;
  std::vector<std::string> starting;
};

Names ListNames(int dir) {
  Names names;
  UniqueFd copy(dup(dir));
  if (!copy) return names;
  DIR* d = fdopendir(copy.get());
  if (!d) return names;
  copy.release();  // closedir closes it
  rewinddir(d);     // the copy shares the place's offset, which an earlier listing left at the end
  while (dirent* e = readdir(d)) {
    if (HINSTANCE h = HandleOfName(e->d_name)) names.handles.push_back(h);
    else if (StartingProcessOfName(e->d_name)) names.starting.push_back(e->d_name);
  }
  closedir(d);
  return names;
}

// The builds' records of their classes (WriteBuildRecord), which serve only while
// copies are in the place: the last to leave takes them with it, and the next first
// copy writes its build's record anew.
void RemoveBuildRecords(int dir) {
  UniqueFd copy(dup(dir));
  if (!copy) return;
  DIR* d = fdopendir(copy.get());
  if (!d) return;
  copy.release();  // closedir closes it
  rewinddir(d);     // the copy shares the place's offset, which an earlier listing left at the end
  std::vector<std::string> records;
  while (dirent* e = readdir(d))
    if (std::strncmp(e->d_name, "build-", 6) == 0) records.push_back(e->d_name);
  closedir(d);
  for (const std::string& name : records) unlinkat(dir, name.c_str(), 0);
}

// Removes the socket under `name` when it is still the file `was` and nothing listens
// on it. Only for a holder of the lock, under which copies take their handles.
void RemoveIfStale(const Place& place, const std::string& name, const struct stat& was) {
  struct stat now {};
  sockaddr_un addr;
  if (fstatat(place.dir.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(now.st_mode) ||
      now.st_dev != was.st_dev || now.st_ino != was.st_ino || !SocketAddress(place.path, name, addr))
    return;
  UniqueFd fd = NewSocket();
  if (!fd) return;
  int made;
  while ((made = connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr)) != 0 && errno == EINTR) {
  }
  if (made != 0 && errno == ECONNREFUSED) unlinkat(place.dir.get(), name.c_str(), 0);
}

// What a copy that died while taking its handle left: its socket under the name of
// a process that is gone.
void RemoveStaleStarting(const Place& place, const std::vector<std::string>& starting) {
  for (const std::string& name : starting) {
    struct stat st {};
    pid_t pid = StartingProcessOfName(name.c_str());
    if (pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
    if (fstatat(place.dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid == geteuid())
      RemoveIfStale(place, name, st);
  }
}

// Starts listening under a name of its own and then gives it the first free handle
// name: the socket is listening before any peer can find it. 0 when none is free or
// the place takes no socket.
HINSTANCE TakeHandle(Place& place, HINSTANCE highest) {
  std::string temporary = "new-" + std::to_string(getpid()) + ".sock";
  sockaddr_un addr;
  if (!SocketAddress(place.path, temporary, addr)) return 0;
  const int dir = place.dir.get();
  unlinkat(dir, temporary.c_str(), 0);  // what a copy with this process id left
  UniqueFd fd = NewSocket();
  if (!fd) return 0;
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return 0;
  if (listen(fd.get(), kBacklog) != 0) {
    unlinkat(dir, temporary.c_str(), 0);
    return 0;
  }
  HINSTANCE taken = 0;
  // The next number after the highest one in use; once at the top, the first free one.
  for (unsigned i = 0; i < 0xFFFF && !taken; ++i) {
    HINSTANCE h = static_cast<HINSTANCE>((static_cast<unsigned>(highest) + i) % 0xFFFF + 1);
    if (linkat(dir, temporary.c_str(), dir, SocketName(h).c_str(), 0) == 0) taken = h;
    else if (errno != EEXIST) break;
  }
  unlinkat(dir, temporary.c_str(), 0);
  struct stat st {};
  if (!taken || fstatat(dir, SocketName(taken).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (taken) unlinkat(dir, SocketName(taken).c_str(), 0);
    return 0;
  }
  place.socketDevice = st.st_dev;
  place.socketInode = st.st_ino;
  place.listener = std::move(fd);
  return taken;
}

// The runtime directories where the place may be, in the order tried.
std::vector<std::string> RuntimeDirectories() {
  std::vector<std::string> dirs;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    std::string path = runtime;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    dirs.push_back(path);
  }
  dirs.push_back("/tmp/tavrinel-" + std::to_string(geteuid()));
  return dirs;
}

// The place `name` under `runtime` (made when missing; with `createRuntime`, the
// runtime directory too), when both pass the checks, every socket path in it fits a
// socket address, and it can be written.
UniqueFd OpenPlaceUnder(const std::string& runtime, bool createRuntime, const std::string& name, std::string& path) {
  path = runtime + "/" + name;
  sockaddr_un probe;
  if (!SocketAddress(path, kLongestName, probe)) return {};
  UniqueFd parent = OpenPrivateDirectory(AT_FDCWD, runtime.c_str(), createRuntime);
  if (!parent) return {};
  UniqueFd dir = OpenPrivateDirectory(parent.get(), name.c_str(), true);
  // One on a read-only file system is there but no place to meet.
  if (!dir || faccessat(dir.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) return {};
  return dir;
}

// Takes the instance's socket name out of the place, if it is still this instance's
// socket.
void WithdrawName(const Place& place) {
  std::string name = SocketName(place.self.handle);
  struct stat st {};
  if (fstatat(place.dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == place.socketDevice &&
      st.st_ino == place.socketInode)
    unlinkat(place.dir.get(), name.c_str(), 0);
}

// Joins the place in `dir`; false, with nothing left behind but the removal of what
// dead instances left, when it takes no socket.
bool JoinAt(UniqueFd dir, const std::string& path, const PeerHello& self, PeerAnswer answer,
            const std::vector<PeerAsk>& asks, PeerCheck check, Clock::time_point started, JoinResult& result) {
  auto place = std::make_unique<Place>();
  place->dir = std::move(dir);
  place->path = path;
  PeerHello mine = self;
  mine.handle = 0;
  mine.order = 0;
  mine.offered = false;

  // Outside the lock, the most recent first, by the order each took its handle in;
  // among handles of no known order, the highest first.
  Names names = ListNames(place->dir.get());
  const std::vector<uint64_t> orders = OrdersOfHandles(place->dir.get(), names.handles);
  std::vector<Talk> talks(names.handles.size());
  std::vector<size_t> newestFirst(names.handles.size());
  for (size_t i = 0; i < newestFirst.size(); ++i) newestFirst[i] = i;
  std::sort(newestFirst.begin(), newestFirst.end(), [&](size_t a, size_t b) {
    if (orders[a] != orders[b]) return orders[a] > orders[b];
    return names.handles[a] > names.handles[b];
  });
  for (size_t i = 0; i < talks.size(); ++i) talks[i].handle = names.handles[newestFirst[i]];
  Asking asking{mine, place->dir.get(), EncodeHello(mine), asks, check};
  const size_t taken = TalkNewestFirst(*place, talks, asking, started + milliseconds(kTalkWaitMs));

  // Under the lock, for a moment: the start counter, the removal of what dead
  // instances left (only by a holder of the lock, and only the very file that
  // refused, so that no new socket under a reused name is taken away), the handle.
  bool locked = false;
  UniqueFd lock = OpenLock(place->dir.get(), started + milliseconds(kJoinWaitMs), locked);
  // The last copy to leave removed the place while this one was opening it
  // (LeavePlace): the caller opens it anew.
  struct stat lockFile {};
  if (locked && fstat(lock.get(), &lockFile) == 0 && lockFile.st_nlink == 0) {
    placeRemoved = true;
    return false;
  }
  mine.order = lock ? NextOrder(lock.get()) : 0;
  HINSTANCE highest = 0;
  for (const Talk& t : talks) {
    if (!t.dead) highest = std::max(highest, t.handle);
    else if (locked) RemoveIfStale(*place, SocketName(t.handle), t.socketFile);
  }
  if (locked) RemoveStaleStarting(*place, names.starting);
  place->stop.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  HINSTANCE handle = place->stop ? TakeHandle(*place, highest) : 0;
  if (handle && lock) KeepOrderOfHandle(lock.get(), handle, mine.order);
  lock.reset();  // releases it
  if (!handle) return false;

  mine.handle = handle;
  place->self = mine;
  place->answer = answer;
  place->startupAskUntil = std::max(started + milliseconds(kStartupWaitMs), Clock::now() + milliseconds(kStartupAskMs));
  result.self = handle;
  result.order = mine.order;
  result.place = path;
  result.previous = PeerHello{};
  result.replies.clear();
  result.refused = 0;
  for (const Talk& t : talks) result.refused += t.refused ? 1 : 0;
  if (taken < talks.size()) {
    result.previous = talks[taken].hello;
    result.replies = std::move(talks[taken].replies);
  }

  // The listener takes no signals: they stay with the instance's own thread.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const int made = pthread_create(
      &place->thread, nullptr,
      [](void* p) -> void* {
        Listen(static_cast<Place*>(p));
        return nullptr;
      },
      place.get());
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (made != 0) {
    // Without its listener no peer would hear from it: it takes no handle.
    WithdrawName(*place);
    return false;
  }
  place->listening = true;
  pthread_setname_np(place->thread, "instance-peers");
  joined = place.release();
  return true;
}

}  // namespace

// ---- the private directories ---------------------------------------------------------

UniqueFd OpenPrivateDirectory(int parent, const char* name, bool create) {
  if (!name || !name[0]) return {};
  bool made = false;
  if (create) {
    if (mkdirat(parent, name, 0700) == 0) made = true;
    else if (errno != EEXIST) return {};
  }
  UniqueFd fd(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return {};
  struct stat st {};
  bool ok = fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
  // One this call made has lost only what the umask took away.
  if (ok && made && (st.st_mode & 07777) != 0700) ok = fchmod(fd.get(), 0700) == 0 && fstat(fd.get(), &st) == 0;
  if (!ok || (st.st_mode & 07777) != 0700) return {};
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

bool JoinPlace(const char* module, const char* display, const PeerHello& self, PeerAnswer answer,
               const std::vector<PeerAsk>& asks, PeerCheck check, JoinResult& result) {
  if (joined) {
    result.self = joined->self.handle;
    result.order = joined->self.order;
    result.place = joined->path;
    return true;
  }
  const Clock::time_point started = Clock::now();
  const std::string name = SanitizedName(module ? module : "") + "@" + SanitizedName(display ? display : "");
  const std::vector<std::string> runtimes = RuntimeDirectories();
  for (size_t i = 0; i < runtimes.size(); ++i) {
    // The last, the per-user directory in /tmp, is made when missing.
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::string path;
      placeRemoved = false;
      UniqueFd dir = OpenPlaceUnder(runtimes[i], i + 1 == runtimes.size(), name, path);
      if (dir && JoinAt(std::move(dir), path, self, answer, asks, check, started, result)) return true;
      if (!placeRemoved) break;
    }
  }
  return false;
}

void OfferPlace() {
  if (joined && !joined->offered.load(std::memory_order_relaxed)) joined->offered = true;
}

bool WriteBuildRecord(const std::vector<uint8_t>& record) {
  if (!joined || record.empty() || record.size() > kMaxBuildRecord) return false;
  const Place& place = *joined;
  const std::string name = BuildRecordName(place.self.build);
  struct stat st {};
  if (fstatat(place.dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
  // Written whole into a file of no name, then named: a reader finds all or nothing.
  UniqueFd fd(openat(place.dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (!fd) return false;
  size_t put = 0;
  while (put < record.size()) {
    ssize_t n = write(fd.get(), record.data() + put, record.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    put += static_cast<size_t>(n);
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  if (linkat(AT_FDCWD, self.c_str(), place.dir.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  return errno == EEXIST;  // another first instance of this build was quicker
}

void LeavePlace() {
  if (!joined) return;
  Place& place = *joined;
  // Withdraw the name first, so that no peer finds it while the thread stops.
  WithdrawName(place);
  uint64_t one = 1;
  if (write(place.stop.get(), &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
    // An eventfd write of 1 fails only at its limit, which is far away.
  }
  if (place.listening) pthread_join(place.thread, nullptr);
  // The last copy to leave takes the place away, under its lock: a copy starting now
  // either has its socket in it already (and rmdir fails) or finds, once it holds the
  // lock, that the lock file is gone, and opens the place anew (JoinAt).
  bool locked = false;
  UniqueFd lock = OpenLock(place.dir.get(), Clock::now() + milliseconds(50), locked);
  if (locked) {
    Names left = ListNames(place.dir.get());
    if (left.handles.empty() && left.starting.empty()) RemoveBuildRecords(place.dir.get());
    if (left.handles.empty() && left.starting.empty() && unlinkat(place.dir.get(), "lock", 0) == 0 &&
        rmdir(place.path.c_str()) != 0) {
      // Something else is in it: the lock file goes back for the others.
      UniqueFd again(openat(place.dir.get(), "lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    }
  }
  lock.reset();
  delete joined;
  joined = nullptr;
}

bool InPlace() { return joined != nullptr; }
HINSTANCE PlaceHandle() { return joined ? joined->self.handle : 0; }

bool AskPeer(HINSTANCE peer, PeerRequest request, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply) {
  reply.clear();
  if (!joined || peer == 0) return false;
  const Place& place = *joined;
  Clock::time_point deadline = Clock::now() + milliseconds(kPeerAnswerMs);
  if (!place.offered) deadline = std::min(deadline, place.startupAskUntil);
  UniqueFd fd = ConnectTo(place, peer, deadline);
  if (!fd) return false;
  std::vector<uint8_t> packet;
  PeerHello theirs;
  if (!TrySend(fd.get(), EncodeHello(CurrentHello(place))) || !ReceivePacket(fd.get(), packet, deadline) ||
      !DecodeHello(packet, theirs) || theirs.handle != peer || !SameBuild(theirs, place.self))
    return false;
  packet.assign(1, static_cast<uint8_t>(request));
  packet.insert(packet.end(), payload.begin(), payload.end());
  if (!TrySend(fd.get(), packet) || !ReceivePacket(fd.get(), reply, deadline) || reply.empty() || reply[0] != 1) {
    reply.clear();
    return false;
  }
  reply.erase(reply.begin());
  return true;
}

}  // namespace kernel
