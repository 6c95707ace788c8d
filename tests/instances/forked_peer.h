// A peer instance for in-process tests: a copy of the test process made by fork,
// which joins the place of the display "unit" and then runs, on request, actions
// that the test gave before the fork. It may be made to misbehave: to stay in its
// start-up, or to answer its peers as the test says.
#ifndef TAVRINEL_TESTS_INSTANCES_FORKED_PEER_H
#define TAVRINEL_TESTS_INSTANCES_FORKED_PEER_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/rendezvous.h"
#include "platform/winsys.h"
#include "tests/support/private_dir.h"

namespace instances {

inline constexpr const char* kUnitDisplay = "unit";

// A private runtime directory for the test, in XDG_RUNTIME_DIR while it lives.
class RuntimeDirectory {
 public:
  RuntimeDirectory();
  ~RuntimeDirectory();
  const std::string& path() const { return dir_.path(); }

 private:
  support::PrivateDir dir_{"unit"};
  std::string saved_;
  bool hadSaved_ = false;
};

// What an instance answers its peers (its data, its class records), for a peer that
// answers as the test says.
bool AnswerAsAnInstance(kernel::PeerRequest request, const std::vector<uint8_t>& payload,
                        std::vector<uint8_t>& reply);

class ForkedPeer {
 public:
  // `before` runs in the copy before it joins; `actions[i]` when run(i) is called.
  // Once joined its start-up is over, unless `offered` is false: then it stays in it
  // until offer(). With `answer`, that answers its peers' requests in place of an
  // instance's own answers.
  explicit ForkedPeer(std::function<void()> before = nullptr, std::vector<std::function<void()>> actions = {},
                      bool offered = true, kernel::PeerAnswer answer = nullptr);
  ~ForkedPeer();  // ends the copy as an instance ends
  ForkedPeer(const ForkedPeer&) = delete;
  ForkedPeer& operator=(const ForkedPeer&) = delete;

  HINSTANCE handle() const { return handle_; }  // 0 when it did not join
  bool run(size_t action);                      // false when the copy did not answer
  bool offer();                                 // ends its start-up
  void end();                                   // ends it now (EndInstance, exit)
  void kill();                                  // kills it (SIGKILL): it withdraws nothing
  void signal(int sig);                         // e.g. SIGSTOP, SIGCONT

 private:
  pid_t pid_ = -1;
  int toPeer_ = -1;
  int fromPeer_ = -1;
  HINSTANCE handle_ = 0;
};

}  // namespace instances

#endif
