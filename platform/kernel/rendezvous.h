// rendezvous.h: where the running instances of a module find each other.
//
// Each user has one private place per module and display: a directory under the
// user's runtime directory ($XDG_RUNTIME_DIR), or, when that is unset or will not do
// (it fails the checks, cannot be written, or its sockets' paths would not fit a
// socket address), under /tmp/tavrinel-<uid>; only the user may enter it. Every
// running instance listens there on a Unix socket named by its instance handle
// ("00007.sock") and answers requests from its peers on a thread of its own, so that
// it answers while its main thread waits for input or runs a modal loop. A lock file
// in the place keeps the instances' start counter and, for each handle in use, the
// order of the instance that took it (handles are reused, so their numbers do not
// tell which instance is the more recent); it is held only for the moment in which an
// instance takes its order and its handle.
//
// An instance is offered to later ones as their previous instance only once its
// start-up is over (OfferPlace): until then its data may still change, since it is
// copying the choices of its own previous instance. However its peers behave, a
// start-up waits for them at most kStartupWaitMs in all.
//
// Nothing there is believed because of its name: entries are looked at without
// following links, and over every connection both sides check that the other runs
// as the same user; the peer's instance handle, build and start order are what it
// says over the connection.
#ifndef TAVRINEL_PLATFORM_KERNEL_RENDEZVOUS_H
#define TAVRINEL_PLATFORM_KERNEL_RENDEZVOUS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/winsys.h"

namespace kernel {

using base::UniqueFd;  // the meeting place's descriptors (platform/base/unique_fd.h)

// How long a peer has to answer a request before it counts as absent.
inline constexpr int kPeerAnswerMs = 500;
// The most a start-up waits for its peers, however many there are: joining takes at
// most kJoinWaitMs of it, asking the most recent peers first and more of them at once
// while those are slow; the requests made after that until the instance is offered
// (a class registered after the join) share the rest, and have at least
// kStartupAskMs.
inline constexpr int kStartupWaitMs = 500;
inline constexpr int kJoinWaitMs = 400;
inline constexpr int kStartupAskMs = 100;

// What an instance says about itself when a connection opens.
struct PeerHello {
  uint8_t build[32] = {};  // identity of the executable (same build: same data layout)
  uint64_t dataSize = 0;   // size of its instance data
  HINSTANCE handle = 0;
  uint64_t order = 0;      // start order in the place: the larger, the later it started
  bool offered = false;    // its start-up is over: it may be taken as previous instance
};

// The requests one instance makes of another; each has one reply.
enum class PeerRequest : uint8_t { ReadData = 1, Classes = 2 };

// Answers a request from a peer of the same build (called on the listener thread).
// False refuses it.
using PeerAnswer = bool (*)(PeerRequest request, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply);

// ---- the private directories ---------------------------------------------------------

// Opens `name` under the directory `parent` (AT_FDCWD for a path) as a directory that
// is no link, belongs to the effective user and has mode 0700; with `create`, makes
// it first if it does not exist. None when there is none or it fails a check.
UniqueFd OpenPrivateDirectory(int parent, const char* name, bool create);

// A text as a file name: letters, digits, '.' and '-' stand, every other byte is
// written "_" and two hex digits, so different texts give different names.
std::string SanitizedName(const std::string& text);

// ---- joining and leaving -------------------------------------------------------------

// One request the join makes of a peer that offers itself.
struct PeerAsk {
  PeerRequest request;
  std::vector<uint8_t> payload;
};

// Looks at a peer's replies to every ask (in the order asked) before they are taken,
// with the build's record in the place (WriteBuildRecord; empty when there is none):
// false refuses them, and the peer is passed over as if it had not answered.
using PeerCheck = bool (*)(const std::vector<std::vector<uint8_t>>& replies, const std::vector<uint8_t>& buildRecord);

struct JoinResult {
  HINSTANCE self = 0;  // the handle this instance takes
  uint64_t order = 0;
  std::string place;   // the place's directory
  // The previous instance: the most recently started peer of this build that offers
  // itself and answered every ask in time, its replies accepted; handle 0 for none.
  PeerHello previous;
  std::vector<std::vector<uint8_t>> replies;
  // Peers that answered in full but whose replies were refused.
  int refused = 0;
};

// Joins the place of `module` on `display`: asks the peers there, the most recently
// started first (by the order in which they joined, kept in the place), every one of `asks` over one connection each, and takes the first
// that answers them all and passes `check` (nullptr passes all); a peer that is slow
// to answer is not waited for before the next is asked, but a later answer of it is
// still preferred until the deadline. Removes what dead instances left among the
// peers it met, and what copies that died in their start-up left; takes a handle and
// starts answering with `answer`. `self` gives the build and data size (handle and
// order are filled in). Returns within kJoinWaitMs. False when there is no safe place;
// the instance then runs alone.
bool JoinPlace(const char* module, const char* display, const PeerHello& self, PeerAnswer answer,
               const std::vector<PeerAsk>& asks, PeerCheck check, JoinResult& result);

// From now on later instances may take this one as their previous instance.
void OfferPlace();

// The build's record: what the first instance of this build in the place says about
// its start-up (a few kB at most), kept there for the later instances to check their
// peers' replies against, since a peer of the same build started the same way. It is
// written once, by the first instance that offers itself, before it does: any peer
// offering itself comes after it. True when the record is there (written now or
// before).
inline constexpr size_t kMaxBuildRecord = 65536;
bool WriteBuildRecord(const std::vector<uint8_t>& record);

// Stops answering and withdraws from the place.
void LeavePlace();

// True between JoinPlace and LeavePlace; the handle taken.
bool InPlace();
HINSTANCE PlaceHandle();

// Sends one request to the peer with this handle and waits for its reply, at most
// kPeerAnswerMs (and, before OfferPlace, within the start-up's wait). False when the
// peer is not there, is not of this build or user, does not answer in time or
// refuses.
bool AskPeer(HINSTANCE peer, PeerRequest request, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply);

// ---- the wire form: little-endian integers, strings with a 16-bit length --------------

class WireWriter {
 public:
  explicit WireWriter(std::vector<uint8_t>& out) : out_(out) {}
  void u8(uint8_t v) { out_.push_back(v); }
  void u16(uint16_t v) { put(v, 2); }
  void u32(uint32_t v) { put(v, 4); }
  void u64(uint64_t v) { put(v, 8); }
  void bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  void text(const std::string& s) {
    u16(static_cast<uint16_t>(s.size() > 0xFFFF ? 0xFFFF : s.size()));
    bytes(s.data(), s.size() > 0xFFFF ? 0xFFFF : s.size());
  }

 private:
  void put(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t>& out_;
};

// Every read fails, and leaves the reader failed, when the bytes run out.
class WireReader {
 public:
  WireReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  explicit WireReader(const std::vector<uint8_t>& v) : p_(v.data()), n_(v.size()) {}
  bool u8(uint8_t& v) { return get(v, 1); }
  bool u16(uint16_t& v) { return get(v, 2); }
  bool u32(uint32_t& v) { return get(v, 4); }
  bool u64(uint64_t& v) { return get(v, 8); }
  bool bytes(void* out, size_t n) {
    if (!take(n)) return false;
    std::memcpy(out, p_ + at_ - n, n);
    return true;
  }
  bool text(std::string& s) {
    uint16_t n = 0;
    if (!u16(n) || !take(n)) return false;
    s.assign(reinterpret_cast<const char*>(p_ + at_ - n), n);
    return true;
  }
  bool atEnd() const { return ok_ && at_ == n_; }
  bool ok() const { return ok_; }

 private:
  bool take(size_t n) {
    if (!ok_ || n > n_ - at_) return ok_ = false;
    at_ += n;
    return true;
  }
  template <typename T>
  bool get(T& v, int n) {
    if (!take(static_cast<size_t>(n))) return false;
    uint64_t x = 0;
    for (int i = 0; i < n; ++i) x |= static_cast<uint64_t>(p_[at_ - n + i]) << (8 * i);
    v = static_cast<T>(x);
    return true;
  }
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace kernel

#endif
