// A peer instance for in-process tests: a copy of the test process made by fork,
// which joins the place of the display "unit" and then runs, on request, actions
// that the test gave before the fork.
#ifndef TAVRINEL_TESTS_INSTANCES_FORKED_PEER_H
#define TAVRINEL_TESTS_INSTANCES_FORKED_PEER_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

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

class ForkedPeer {
 public:
  // `before` runs in the copy before it joins; `actions[i]` when run(i) is called.
  explicit ForkedPeer(std::function<void()> before = nullptr, std::vector<std::function<void()>> actions = {});
  ~ForkedPeer();  // ends the copy as an instance ends
  ForkedPeer(const ForkedPeer&) = delete;
  ForkedPeer& operator=(const ForkedPeer&) = delete;

  HINSTANCE handle() const { return handle_; }  // 0 when it did not join
  bool run(size_t action);                      // false when the copy did not answer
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
