/*
 * Provides further instances for in-process tests by forking the test process. The child registers
 * a class, joins the place and writes its handle to one pipe, then reads action numbers from the
 * other and echoes each when it is done. The parent waits for the handle in the constructor and
 * for the echo in run(). Closing the parent's ends is the signal to leave: the child's read fails,
 * and it ends its instance and exits. A shared list of those ends lets each new child close the
 * ones it inherited.
 */
#include "tests/instances/forked_peer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <cstring>

#include "platform/kernel/instance_data.h"
#include "platform/kernel/module.h"
#include "platform/kernel/shared_class.h"
#include "platform/kernel/task.h"
#include "tests/support/harness.h"

namespace instances {

RuntimeDirectory::RuntimeDirectory() {
  if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
    // Copied at once, because the setenv below may invalidate the pointer from getenv. The flag
    // keeps a variable that was set but empty apart from one that was not set.
    saved_ = old;
    hadSaved_ = true;
  }
  setenv("XDG_RUNTIME_DIR", path().c_str(), 1);
}

RuntimeDirectory::~RuntimeDirectory() {
  if (hadSaved_) setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

namespace {

bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = read(fd, p, size);
    // End of pipe and error both count as failure, even after part of the data has arrived.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The parent's ends of the pipes of every peer still running: a later copy closes
// them, or a peer would never see the end of its pipe while a later one holds it.
std::vector<int>& ParentEnds() {
  static std::vector<int> ends;
  return ends;
}

// Called before the descriptor is closed: its number may be reused, and a later child would then
// close something unrelated.
void Forget(int fd) {
  std::vector<int>& ends = ParentEnds();
  for (size_t i = 0; i < ends.size(); ++i)
    if (ends[i] == fd) {
      ends.erase(ends.begin() + static_cast<long>(i));
      return;
    }
}

// Shares the one-byte number space with the indexes of the test's actions, so those must stay
// below 255.
constexpr unsigned char kOfferAction = 255;

// Joins as an instance does, but answers with `answer`.
HINSTANCE JoinAnsweringWith(kernel::PeerAnswer answer) {
  // Presents the build identity and data size of this very process, so that it differs from a
  // regular instance in its answers and not in its greeting.
  kernel::PeerHello self;
  std::memcpy(self.build, kernel::BuildIdentity(), sizeof self.build);
  self.dataSize = kernel::InstanceDataSegment().size;
  kernel::JoinResult joined;
  return kernel::JoinPlace(kernel::kModuleRecord.name, kUnitDisplay, self, answer, {}, nullptr,
                           joined)
             ? joined.self
             : 0;
}

void RegisterPeerClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = harness::TESTWNDPROC;
  wc.hInstance = 1;
  wc.lpszClassName = "ForkedPeer";
  RegisterClass(&wc);
}

}  // namespace

bool AnswerAsAnInstance(kernel::PeerRequest request, const std::vector<uint8_t>& payload,
                        std::vector<uint8_t>& reply) {
  if (request == kernel::PeerRequest::ReadData) return kernel::AnswerDataRequest(payload, reply);
  // A request for classes carries no payload; one that does is refused, like any unknown request.
  if (request != kernel::PeerRequest::Classes || !payload.empty()) return false;
  reply = kernel::EncodeClasses(kernel::SharedClasses());
  return true;
}

ForkedPeer::ForkedPeer(std::function<void()> before, std::vector<std::function<void()>> actions, bool offered,
                       kernel::PeerAnswer answer) {
  int down[2], up[2];
  // On this early return the handle stays 0 and the pid -1, so the peer reads as not joined and
  // end() has nothing to do.
  if (pipe(down) != 0) return;
  if (pipe(up) != 0) {
    close(down[0]);
    close(down[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // The child must drop its own copy of the writing end, or its read loop would never see the
    // end of the pipe.
    close(down[1]);
    close(up[0]);
    for (int fd : ParentEnds()) close(fd);
    // As the first instance of a program does: a further instance takes over no
    // previous instance without a class.
    RegisterPeerClass();
    if (before) before();
    HINSTANCE handle = answer ? JoinAnsweringWith(answer) : kernel::StartInstance(kUnitDisplay).instance;
    if (offered) kernel::InstanceReady();
    WriteAll(up[1], &handle, sizeof handle);
    unsigned char action;
    while (ReadAll(down[0], &action, 1)) {
      if (action == kOfferAction) kernel::InstanceReady();
      else if (action < actions.size() && actions[action]) actions[action]();
      // Echoed only after the action has returned, so its effects are in place when run() returns
      // in the parent. An index without an action is echoed too.
      WriteAll(up[1], &action, 1);
    }
    kernel::EndInstance();
    // Skips the exit handlers and static destructors that the child inherited from the test
    // process.
    _exit(0);
  }
  close(down[0]);
  // Without this the parent would hold a writing end itself and wait forever for a child that died
  // before sending its handle.
  close(up[1]);
  toPeer_ = down[1];
  fromPeer_ = up[0];
  ParentEnds().push_back(toPeer_);
  ParentEnds().push_back(fromPeer_);
  if (pid_ < 0 || !ReadAll(fromPeer_, &handle_, sizeof handle_)) handle_ = 0;
}

ForkedPeer::~ForkedPeer() { end(); }

bool ForkedPeer::run(size_t action) {
  unsigned char a = static_cast<unsigned char>(action), echo = 0;
  return toPeer_ >= 0 && WriteAll(toPeer_, &a, 1) && ReadAll(fromPeer_, &echo, 1) && echo == a;
}

bool ForkedPeer::offer() { return run(kOfferAction); }

// The ends are closed before the wait, since the child leaves its loop only at the end of its
// pipe. A second call finds -1 everywhere and does nothing.
void ForkedPeer::end() {
  for (int* fd : {&toPeer_, &fromPeer_})
    if (*fd >= 0) {
      Forget(*fd);
      close(*fd);
    }
  toPeer_ = fromPeer_ = -1;
  if (pid_ > 0) {
    ::kill(pid_, SIGCONT);  // a stopped copy could not end
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

void ForkedPeer::signal(int sig) {
  // Also keeps a pid of -1 from reaching kill, where it would address every process the test may
  // signal.
  if (pid_ <= 0) return;
  ::kill(pid_, sig);
  // A signal takes effect some time after kill returns: wait until it has stopped.
  int status = 0;
  // WUNTRACED makes the wait return for a stopped child as well as for an ended one.
  if (sig == SIGSTOP) waitpid(pid_, &status, WUNTRACED);
}

void ForkedPeer::kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
  end();
}

}  // namespace instances
