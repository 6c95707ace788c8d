// The instance data: what a read may reach, and reads between instances.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/instances/forked_peer.h"
#include "platform/kernel/instance_data.h"
#include "platform/kernel/module.h"
#include "platform/kernel/rendezvous.h"
#include "platform/kernel/shared_class.h"
#include "platform/kernel/task.h"

namespace {

// Variables of the instance data: one initialised, one zero-filled.
uint16_t probe = 0x1111;
uint16_t zeroProbe;

// The word at `place` in the peer's data, read without copying it into ours.
bool PeerWord(HINSTANCE peer, const uint16_t* place, uint16_t& value) {
  uint64_t offset = 0;
  std::vector<uint8_t> reply;
  // `place` is an address in this process. It is turned into an offset from the start of the data,
  // which names the same variable in the peer because the peer is a fork of this program. On a
  // failure, a reply of the wrong length included, `value` is left as it was.
  if (!kernel::InstanceDataOffset(place, 2, offset) ||
      !kernel::AskPeer(peer, kernel::PeerRequest::ReadData, kernel::EncodeDataRequest(offset, 2), reply) ||
      reply.size() != 2)
    return false;
  // The low byte comes first: a reply of 34 12 gives 0x34 | 0x1200 = 0x1234.
  value = static_cast<uint16_t>(reply[0] | (reply[1] << 8));
  return true;
}

TEST(InstanceData, OnlyPlacesInsideTheDataSegment) {
  kernel::DataSegment data = kernel::InstanceDataSegment();
  // With a size of 0, `last` would lie before the start and the boundary cases would mean nothing,
  // so the test stops here.
  ASSERT_GT(data.size, 0u);
  uint16_t onStack = 0;
  auto onHeap = std::make_unique<uint16_t>(0);
  static const char kText[] = "read-only text";
  // The highest address still inside. With a size of 100 it is start + 99: one byte from there is
  // accepted, two would need start + 100 and are refused.
  const uint8_t* last = data.start + data.size - 1;
  struct Case {
    const char* what;
    const void* place;
    size_t count;
    bool accepted;
  } cases[] = {
      {"an initialised variable", &probe, 2, true},
      {"a zero-filled variable", &zeroProbe, 2, true},
      {"the first byte", data.start, 1, true},
      {"the last byte", last, 1, true},
      {"the last byte and one beyond", last, 2, false},
      {"just before the segment", data.start - 1, 1, false},
      {"just after it", data.start + data.size, 1, false},
      {"the whole segment and one more", data.start, data.size + 1, false},
      {"no bytes", &probe, 0, false},
      {"a variable on the stack", &onStack, 2, false},
      {"memory from the heap", onHeap.get(), 2, false},
      {"read-only data", kText, 2, false},
  };
  for (const Case& c : cases) {
    uint64_t offset = 0;
    EXPECT_EQ(kernel::InstanceDataOffset(c.place, c.count, offset), c.accepted) << c.what;
  }
  uint64_t offset = 0;
  ASSERT_TRUE(kernel::InstanceDataOffset(&probe, 2, offset));
  EXPECT_EQ(data.start + offset, reinterpret_cast<const uint8_t*>(&probe));
}

TEST(InstanceData, CopiesOnlyRangesInsideTheSegment) {
  const uint64_t size = kernel::InstanceDataSegment().size;
  // The offsets near UINT64_MAX are there for overflow: UINT64_MAX - 1 plus 2 wraps to 0, which a
  // plain `offset + count <= size` would let through. Two bytes at `size - 2` just fit, two at
  // `size - 1` do not.
  struct Case {
    uint64_t offset;
    uint32_t count;
    bool accepted;
  } cases[] = {
      {0, 1, true},           {size - 2, 2, true},   {size - 1, 2, false},          {size, 1, false},
      {UINT64_MAX, 1, false}, {UINT64_MAX - 1, 2, false}, {1, UINT32_MAX, false}, {0, 0, false},
      {0, kernel::kMaxInstanceDataRead + 1, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(kernel::CopyInstanceData(c.offset, c.count, out), c.accepted) << c.offset << " " << c.count;
    if (c.accepted) {
      EXPECT_EQ(out.size(), c.count);
    }
  }
}

class Peers : public ::testing::Test {
 protected:
  // Runs after the test's own peers are gone but before `runtime_` is destroyed, so the instance
  // leaves while its directory still exists. The instance, the classes and the two variables
  // belong to the whole process, and later tests fork from it, so they are put back here.
  void TearDown() override {
    kernel::EndInstance();
    kernel::ForgetClasses();
    probe = 0x1111;
    zeroProbe = 0;
  }
  instances::RuntimeDirectory runtime_;
};

TEST_F(Peers, FurtherInstanceCopiesThePreviousOnesDataOnce) {
  // The first function sets up the peer's data; those in the list run when `run` asks for them by
  // index. Both change the peer's copy of `probe`, while ours stays 0x1111 until a read fills it.
  instances::ForkedPeer peer([] { probe = 0xBEEF, zeroProbe = 0x0042; }, {[] { probe = 0x7777; }});
  ASSERT_NE(peer.handle(), 0);
  kernel::TaskStart me = kernel::StartInstance(instances::kUnitDisplay);
  ASSERT_EQ(me.previous, peer.handle());
  EXPECT_NE(me.instance, peer.handle());

  // One pointer serves as both source and destination: its offset tells the peer what to read, and
  // the reply lands in our variable at that address. The result is the number of bytes copied, 0
  // when nothing was.
  EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&probe), 2), 2);
  EXPECT_EQ(probe, 0xBEEF);
  EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&zeroProbe), 2), 2);
  EXPECT_EQ(zeroProbe, 0x0042);
  kernel::InstanceReady();

  // From then on each has its own.
  ASSERT_TRUE(peer.run(0));
  EXPECT_EQ(probe, 0xBEEF);
  probe = 0x1234;
  uint16_t theirs = 0;
  // Read through `PeerWord`, because GetInstanceData would put the answer into `probe` itself and
  // lose our 0x1234, which the last check still needs.
  ASSERT_TRUE(PeerWord(peer.handle(), &probe, theirs));
  EXPECT_EQ(theirs, 0x7777);

  // A place outside the data is refused before anything is asked.
  uint16_t onStack = 0x5555;
  EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&onStack), 2), 0);
  EXPECT_EQ(onStack, 0x5555);

  // Once the peer has ended, nothing is copied.
  peer.end();
  EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&probe), 2), 0);
  EXPECT_EQ(probe, 0x1234);
}

// These requests go to the peer through AskPeer, past the check GetInstanceData makes on our side,
// so what is tested is the refusal by the peer itself.
TEST_F(Peers, PeerRefusesReadsOutsideItsData) {
  instances::ForkedPeer peer;
  ASSERT_NE(peer.handle(), 0);
  kernel::StartInstance(instances::kUnitDisplay);
  kernel::InstanceReady();
  const uint64_t size = kernel::InstanceDataSegment().size;
  std::vector<uint8_t> trailing = kernel::EncodeDataRequest(0, 1);
  trailing.push_back(0);
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
    bool answered;
  } cases[] = {
      {"inside", kernel::EncodeDataRequest(size - 2, 2), true},
      {"one byte beyond the end", kernel::EncodeDataRequest(size - 1, 2), false},
      {"at the end", kernel::EncodeDataRequest(size, 1), false},
      {"wrapping around", kernel::EncodeDataRequest(UINT64_MAX, 2), false},
      {"no bytes", kernel::EncodeDataRequest(0, 0), false},
      {"more than a read may take", kernel::EncodeDataRequest(0, kernel::kMaxInstanceDataRead + 1), false},
      {"a short request", {1, 2, 3}, false},
      {"a request with bytes after it", trailing, false},
      {"inside, after the refusals", kernel::EncodeDataRequest(0, 1), true},
  };
  // The cases go to one peer in order, so the last one also shows that it still answers after
  // seven refusals.
  for (const Case& c : cases) {
    std::vector<uint8_t> reply;
    EXPECT_EQ(kernel::AskPeer(peer.handle(), kernel::PeerRequest::ReadData, c.payload, reply), c.answered) << c.what;
  }
  std::vector<uint8_t> reply;
  EXPECT_FALSE(kernel::AskPeer(peer.handle(), static_cast<kernel::PeerRequest>(99), {}, reply));
}

TEST_F(Peers, PreviousIsTheMostRecentlyStartedStillRunning) {
  instances::ForkedPeer first([] { probe = 1; });
  instances::ForkedPeer second([] { probe = 2; });
  ASSERT_NE(first.handle(), 0);
  ASSERT_NE(second.handle(), 0);
  EXPECT_EQ(kernel::StartInstance(instances::kUnitDisplay).previous, second.handle());
  kernel::EndInstance();

  // A killed instance withdraws nothing; what it left is removed, not taken for it.
  second.kill();
  kernel::TaskStart me = kernel::StartInstance(instances::kUnitDisplay);
  EXPECT_EQ(me.previous, first.handle());
  EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&probe), 2), 2);
  EXPECT_EQ(probe, 1);
  kernel::EndInstance();

  first.end();
  EXPECT_EQ(kernel::StartInstance(instances::kUnitDisplay).previous, 0);
}

TEST_F(Peers, PeerThatDoesNotAnswerIsAbsent) {
  instances::ForkedPeer peer([] { probe = 0xBEEF; });
  ASSERT_NE(peer.handle(), 0);
  // A stopped process still exists and keeps its handle but runs no thread, so it looks present
  // and cannot reply.
  peer.signal(SIGSTOP);
  auto started = std::chrono::steady_clock::now();
  kernel::TaskStart me = kernel::StartInstance(instances::kUnitDisplay);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(me.previous, 0);
  EXPECT_NE(me.instance, peer.handle());
  // Asked by handle, though it was not taken as previous: the read returns 0 and leaves `probe`
  // alone.
  EXPECT_EQ(GetInstanceData(peer.handle(), reinterpret_cast<BYTE*>(&probe), 2), 0);
  EXPECT_EQ(probe, 0x1111);
  // It is waited for, but not for long (a bound far above the half second, not a
  // measurement).
  EXPECT_LT(took, std::chrono::seconds(5));
  // Once it runs again it answers.
  kernel::InstanceReady();
  peer.signal(SIGCONT);
  // The same handle works again without a new start-up, so a missed answer does not rule a peer
  // out for good.
  EXPECT_EQ(GetInstanceData(peer.handle(), reinterpret_cast<BYTE*>(&probe), 2), 2);
  EXPECT_EQ(probe, 0xBEEF);
}

// Answers of peers that misbehave, on their listener thread.
bool Refuses(kernel::PeerRequest, const std::vector<uint8_t>&, std::vector<uint8_t>&) { return false; }
bool AnswersLate(kernel::PeerRequest request, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply) {
  // A second is longer than the half second a start-up waits, so the correct answer comes too late
  // to count.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  return instances::AnswerAsAnInstance(request, payload, reply);
}
// It greeted, and is gone before it answers.
bool EndsWhenAsked(kernel::PeerRequest, const std::vector<uint8_t>&, std::vector<uint8_t>&) { _exit(0); }

// However many peers misbehave, and however, a start-up waits for them once, about
// half a second in all, and takes the newest that offers itself and answers, or
// starts as a first instance. Each way of misbehaving is a case of its own, so that
// their waits run side by side.
struct MisbehaviourCase {
  const char* name;
  int count;
  bool offered;
  kernel::PeerAnswer answer;
  bool stopped;
};
void PrintTo(const MisbehaviourCase& c, std::ostream* os) { *os << c.name; }

class PeersThatMisbehave : public Peers, public testing::WithParamInterface<MisbehaviourCase> {};

TEST_P(PeersThatMisbehave, StartUpWaitsOnceAndPassesThemOver) {
  const MisbehaviourCase& c = GetParam();
  // Far above the wait, far below what waiting for each in turn would cost; not a
  // measurement.
  const auto bound = std::chrono::milliseconds(3 * kernel::kStartupWaitMs);
  auto good = std::make_unique<instances::ForkedPeer>([] { probe = 0xBEEF; });
  ASSERT_NE(good->handle(), 0);
  std::vector<std::unique_ptr<instances::ForkedPeer>> bad;
  for (int i = 0; i < c.count; ++i) {
    bad.push_back(std::make_unique<instances::ForkedPeer>([] { probe = 0x0BAD; }, std::vector<std::function<void()>>{},
                                                          c.offered, c.answer));
    ASSERT_NE(bad.back()->handle(), 0);
  }
  if (c.stopped)
    for (auto& peer : bad) peer->signal(SIGSTOP);

  auto started = std::chrono::steady_clock::now();
  kernel::TaskStart me = kernel::StartInstance(instances::kUnitDisplay);
  EXPECT_EQ(me.previous, good->handle());
  EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&probe), 2), 2);
  EXPECT_LT(std::chrono::steady_clock::now() - started, bound);
  EXPECT_EQ(probe, 0xBEEF);
  kernel::EndInstance();
  probe = 0x1111;

  // Only they are left: a first instance.
  good.reset();
  started = std::chrono::steady_clock::now();
  me = kernel::StartInstance(instances::kUnitDisplay);
  EXPECT_EQ(me.previous, 0);
  EXPECT_NE(me.instance, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, bound);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, PeersThatMisbehave,
    testing::Values(
        MisbehaviourCase{"StillInItsStartUp", 6, false, nullptr, false},  // its data not yet final
        MisbehaviourCase{"RefusesEveryRequest", 6, true, Refuses, false},
        MisbehaviourCase{"AnswersAfterASecond", 6, true, AnswersLate, false},
        MisbehaviourCase{"EndsOnceItHasGreeted", 6, true, EndsWhenAsked, false},
        MisbehaviourCase{"StoppedAnswersNothing", 6, true, nullptr, true},
        MisbehaviourCase{"ManyStopped", 30, true, nullptr, true}),
    [](const testing::TestParamInfo<MisbehaviourCase>& i) { return i.param.name; });

// Peers that answer the first of a start-up's requests, the class records, and then
// fail it: on the request for their data they end, are killed, refuse, or send the
// records of no class at all.
bool EndsWhenItsDataIsRead(kernel::PeerRequest request, const std::vector<uint8_t>& payload,
                           std::vector<uint8_t>& reply) {
  if (request == kernel::PeerRequest::ReadData) _exit(0);
  return instances::AnswerAsAnInstance(request, payload, reply);
}
bool KilledWhenItsDataIsRead(kernel::PeerRequest request, const std::vector<uint8_t>& payload,
                             std::vector<uint8_t>& reply) {
  if (request == kernel::PeerRequest::ReadData) raise(SIGKILL);
  return instances::AnswerAsAnInstance(request, payload, reply);
}
bool RefusesItsData(kernel::PeerRequest request, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply) {
  return request != kernel::PeerRequest::ReadData && instances::AnswerAsAnInstance(request, payload, reply);
}
bool SendsNoClasses(kernel::PeerRequest request, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply) {
  if (request != kernel::PeerRequest::Classes) return instances::AnswerAsAnInstance(request, payload, reply);
  reply = kernel::EncodeClasses({});
  return true;
}
bool SendsAClassOfNoProcedureHere(kernel::PeerRequest request, const std::vector<uint8_t>& payload,
                                  std::vector<uint8_t>& reply) {
  if (request != kernel::PeerRequest::Classes) return instances::AnswerAsAnInstance(request, payload, reply);
  reply = kernel::EncodeClasses({{"ForkedPeer", 0, "NOSUCHPROC", "", 0, -1, ""}});
  return true;
}

// The class its build registers (ForkedPeer, with TESTWNDPROC and no icon, cursor,
// brush or menu), sent as it was not registered: with the dialog's procedure, or
// left out.
bool SendsItsClassWithTheDialogsProcedure(kernel::PeerRequest request, const std::vector<uint8_t>& payload,
                                          std::vector<uint8_t>& reply) {
  if (request != kernel::PeerRequest::Classes) return instances::AnswerAsAnInstance(request, payload, reply);
  reply = kernel::EncodeClasses({{"ForkedPeer", 0, "TESTDLGPROC", "", 0, -1, ""}});
  return true;
}
bool SendsAnotherClassInPlaceOfItsOwn(kernel::PeerRequest request, const std::vector<uint8_t>& payload,
                                      std::vector<uint8_t>& reply) {
  if (request != kernel::PeerRequest::Classes) return instances::AnswerAsAnInstance(request, payload, reply);
  reply = kernel::EncodeClasses({{"Other", 0, "TESTWNDPROC", "", 0, -1, ""}});
  return true;
}
bool SendsItsClassWithAMenuItHasNot(kernel::PeerRequest request, const std::vector<uint8_t>& payload,
                                    std::vector<uint8_t>& reply) {
  if (request != kernel::PeerRequest::Classes) return instances::AnswerAsAnInstance(request, payload, reply);
  reply = kernel::EncodeClasses({{"ForkedPeer", 0, "TESTWNDPROC", "", 0, -1, "Tavrinel"}});
  return true;
}

// The newest copy fails the start-up midway: both choices come from the copy before
// it, never one from each and never the defaults while that one answers; with no
// other copy, the defaults, as a first instance.
TEST_F(Peers, BothChoicesComeFromOneCopyWhenTheNewestFailsMidway) {
  struct Case {
    const char* what;
    kernel::PeerAnswer answer;
    bool toldOnStderr;
  } cases[] = {
      {"ends when its data is read", EndsWhenItsDataIsRead, false},
      {"killed when its data is read", KilledWhenItsDataIsRead, false},
      {"refuses its data", RefusesItsData, false},
      {"sends no class", SendsNoClasses, true},
      {"sends a class whose procedure this build does not export", SendsAClassOfNoProcedureHere, true},
      {"sends its build's class with the dialog's procedure", SendsItsClassWithTheDialogsProcedure, true},
      {"sends another class in place of its build's", SendsAnotherClassInPlaceOfItsOwn, true},
      {"sends its build's class with a menu it was not registered with", SendsItsClassWithAMenuItHasNot, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool anchored : {true, false}) {
      SCOPED_TRACE(anchored ? "with a copy before it" : "alone");
      std::unique_ptr<instances::ForkedPeer> anchor;
      if (anchored) {
        anchor = std::make_unique<instances::ForkedPeer>([] { probe = 0xBEEF, zeroProbe = 0x0042; });
        ASSERT_NE(anchor->handle(), 0);
      }
      instances::ForkedPeer newest([] { probe = 0x0BAD, zeroProbe = 0x0BAD; }, {}, true, c.answer);
      ASSERT_NE(newest.handle(), 0);
      testing::internal::CaptureStderr();
      kernel::TaskStart me = kernel::StartInstance(instances::kUnitDisplay);
      const std::string told = testing::internal::GetCapturedStderr();
      EXPECT_EQ(me.previous, anchored ? anchor->handle() : 0);
      EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&probe), 2), anchored ? 2 : 0);
      EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&zeroProbe), 2), anchored ? 2 : 0);
      EXPECT_EQ(probe, anchored ? 0xBEEF : 0x1111);
      EXPECT_EQ(zeroProbe, anchored ? 0x0042 : 0);
      // Told once, and only when the copy starts as a first instance for it.
      EXPECT_EQ(told.empty(), anchored || !c.toldOnStderr) << told;
      EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), told.empty() ? 0 : 1) << told;
      TearDown();
    }
  }
}

// The start-up reads the previous instance whole: its two reads give what that
// instance held then, even when it is gone before the second.
TEST_F(Peers, ReadsDuringTheStartUpSurviveThePreviousEndingBetweenThem) {
  instances::ForkedPeer peer([] { probe = 0xBEEF, zeroProbe = 0x0042; });
  ASSERT_NE(peer.handle(), 0);
  kernel::TaskStart me = kernel::StartInstance(instances::kUnitDisplay);
  ASSERT_EQ(me.previous, peer.handle());
  EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&probe), 2), 2);
  peer.kill();
  EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&zeroProbe), 2), 2);
  EXPECT_EQ(probe, 0xBEEF);
  EXPECT_EQ(zeroProbe, 0x0042);
}

// Connections held open in silence, more than a copy serves at once, keep no
// starting copy from its previous instance: the start comes right after them, long
// before the copy would drop them for their silence.
TEST_F(Peers, ConnectionsHeldSilentDoNotHideThePrevious) {
  instances::ForkedPeer peer([] { probe = 0xBEEF; });
  ASSERT_NE(peer.handle(), 0);
  char name[16];
  std::snprintf(name, sizeof name, "/%05u.sock", static_cast<unsigned>(peer.handle()));
  const std::string place = runtime_.path() + "/" + kernel::SanitizedName(kernel::kModuleRecord.name) + "@" +
                            instances::kUnitDisplay + name;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(place.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, place.c_str(), place.size() + 1);
  std::vector<kernel::UniqueFd> held;
  for (int i = 0; i < 64 + 16; ++i) {
    kernel::UniqueFd fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(fd);
    ASSERT_EQ(connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << i;
    held.push_back(std::move(fd));
  }
  kernel::TaskStart me = kernel::StartInstance(instances::kUnitDisplay);
  EXPECT_EQ(me.previous, peer.handle());
  EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&probe), 2), 2);
  EXPECT_EQ(probe, 0xBEEF);
}

// The place lasts while a copy is in it, and goes with the last one, the builds'
// records of their classes too: nothing is left in the runtime directory. While the
// first copy stays, the second's leaving keeps the lock file the others hold.
TEST_F(Peers, ThePlaceGoesWithTheLastCopyAndNotBefore) {
  const std::string place = runtime_.path() + "/" + kernel::SanitizedName(kernel::kModuleRecord.name) + "@" +
                            instances::kUnitDisplay;
  auto lockInode = [&] {
    struct stat st {};
    return stat((place + "/lock").c_str(), &st) == 0 ? st.st_ino : 0;
  };
  auto first = std::make_unique<instances::ForkedPeer>([] { probe = 0xBEEF; });
  ASSERT_NE(first->handle(), 0);
  const ino_t lock = lockInode();
  ASSERT_NE(lock, 0u);
  kernel::TaskStart me = kernel::StartInstance(instances::kUnitDisplay);
  ASSERT_EQ(me.previous, first->handle());
  kernel::EndInstance();
  EXPECT_EQ(lockInode(), lock) << "the lock file was taken away under the first copy";
  first->end();
  first.reset();
  struct stat st {};
  EXPECT_NE(lstat(place.c_str(), &st), 0) << "the place outlived its last copy";
}

// A copy that has joined but is still copying its own previous instance's data is
// passed over until its start-up is over.
TEST_F(Peers, PeerIsTakenAsPreviousOnlyOnceItsStartUpIsOver) {
  instances::ForkedPeer first([] { probe = 0xBEEF; });
  // Newer than `first`, but `false` holds back its offer. Its one step stands for the copying of
  // data during a start-up.
  instances::ForkedPeer starting([] { probe = 0x1111; }, {[] { probe = 0xBEEF; }}, false);
  ASSERT_NE(first.handle(), 0);
  ASSERT_NE(starting.handle(), 0);
  kernel::TaskStart me = kernel::StartInstance(instances::kUnitDisplay);
  EXPECT_EQ(me.previous, first.handle());
  EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&probe), 2), 2);
  EXPECT_EQ(probe, 0xBEEF);
  kernel::EndInstance();

  // The read above left 0xBEEF here; the final check proves a copy only if it starts from another
  // value.
  probe = 0x1111;
  // Data first, offer second: whoever takes this peer as previous then finds the finished value
  // 0xBEEF, not 0x1111.
  ASSERT_TRUE(starting.run(0));
  ASSERT_TRUE(starting.offer());
  me = kernel::StartInstance(instances::kUnitDisplay);
  EXPECT_EQ(me.previous, starting.handle());
  EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&probe), 2), 2);
  EXPECT_EQ(probe, 0xBEEF);
}

// The place of the tests' copies.
std::string UnitPlace(const instances::RuntimeDirectory& runtime) {
  return runtime.path() + "/" + kernel::SanitizedName(kernel::kModuleRecord.name) + "@" + instances::kUnitDisplay;
}

// What the first copy of the build recorded of its classes is what peers' classes are
// checked against: with it taken away, no peer is taken, and the next copy that
// starts as a first instance records it anew, so that the one after takes that copy.
TEST_F(Peers, WithoutItsBuildsRecordAPeerIsTakenOnlyOnceAFirstCopyRecordsIt) {
  instances::ForkedPeer first([] { probe = 0x0BAD; });
  ASSERT_NE(first.handle(), 0);
  const std::string place = UnitPlace(runtime_);
  std::vector<std::string> records;
  if (DIR* d = opendir(place.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).starts_with("build-")) records.push_back(place + "/" + e->d_name);
    closedir(d);
  }
  ASSERT_EQ(records.size(), 1u) << "the first copy records its classes";
  ASSERT_EQ(unlink(records[0].c_str()), 0);

  testing::internal::CaptureStderr();
  instances::ForkedPeer second([] { probe = 0xBEEF; });
  const std::string told = testing::internal::GetCapturedStderr();
  ASSERT_NE(second.handle(), 0);
  EXPECT_NE(told.find("do not fit"), std::string::npos) << told;
  kernel::TaskStart me = kernel::StartInstance(instances::kUnitDisplay);
  EXPECT_EQ(me.previous, second.handle());
  EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&probe), 2), 2);
  EXPECT_EQ(probe, 0xBEEF);
}

// Handles are reused: once the highest is taken, a later copy may hold a lower
// handle than an earlier one. The most recently started is still the one asked first
// and taken, by the order in which they joined.
TEST_F(Peers, PreviousIsTheMostRecentEvenWhenItsHandleIsLower) {
  const std::string place = UnitPlace(runtime_);
  // Something of this user's listens under the next-to-highest handle, so that the
  // earlier copy takes the highest and the later one, after it, the lowest free one.
  ASSERT_EQ(mkdir(place.c_str(), 0700), 0);
  kernel::UniqueFd holder(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string held = place + "/65534.sock";
  ASSERT_LT(held.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, held.c_str(), held.size() + 1);
  ASSERT_EQ(bind(holder.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(holder.get(), 4), 0);
  instances::ForkedPeer earlier([] { probe = 0x0BAD; });
  ASSERT_EQ(earlier.handle(), 65535);
  holder.reset();
  ASSERT_EQ(unlink(held.c_str()), 0);
  instances::ForkedPeer later([] { probe = 0xBEEF; });
  ASSERT_EQ(later.handle(), 1);

  kernel::TaskStart me = kernel::StartInstance(instances::kUnitDisplay);
  EXPECT_EQ(me.previous, later.handle());
  EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&probe), 2), 2);
  EXPECT_EQ(probe, 0xBEEF);
}

}  // namespace
