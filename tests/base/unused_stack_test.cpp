// The stack pages below a frame given back: resident while a deep call has them, gone
// once it has returned and they are released, and the frames above kept as they were,
// on the main thread (whose bounds are not looked up) and on another.
#include <gtest/gtest.h>

#include <alloca.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "platform/base/unused_stack.h"

namespace {

constexpr size_t kDepth = 256 * 1024;

// Touches `bytes` of stack below its caller; the lowest address touched.
__attribute__((noinline)) uintptr_t TouchStack(size_t bytes) {
  auto* area = static_cast<volatile char*>(alloca(bytes));
  for (size_t i = 0; i < bytes; i += 512) area[i] = 1;
  return reinterpret_cast<uintptr_t>(area);
}

// How many of the pages from `low` up to 16 pages under `low + bytes` are resident.
size_t ResidentPages(uintptr_t low, size_t bytes) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (low + page - 1) & ~(page - 1);
  const uintptr_t to = (low + bytes - 16 * page) & ~(page - 1);
  std::vector<unsigned char> resident((to - from) / page);
  if (mincore(reinterpret_cast<void*>(from), to - from, resident.data()) != 0) return SIZE_MAX;
  size_t n = 0;
  for (unsigned char r : resident) n += r & 1;
  return n;
}

struct Seen {
  size_t before = 0, after = 0, pages = 0;
  bool keptAbove = false;
};

Seen ReleaseAfterADeepCall() {
  volatile int above[64];
  for (int i = 0; i < 64; ++i) above[i] = i * 7;
  Seen seen;
  const uintptr_t low = TouchStack(kDepth);
  seen.pages = kDepth / static_cast<size_t>(sysconf(_SC_PAGESIZE)) - 16;
  seen.before = ResidentPages(low, kDepth);
  base::ReleaseUnusedStack();
  seen.after = ResidentPages(low, kDepth);
  seen.keptAbove = true;
  for (int i = 0; i < 64; ++i) seen.keptAbove = seen.keptAbove && above[i] == i * 7;
  return seen;
}

TEST(UnusedStack, PagesBelowTheFrameGoBackAndTheFramesAboveStay) {
  for (bool mainThread : {true, false}) {
    SCOPED_TRACE(mainThread ? "the main thread" : "another thread");
    Seen seen;
    if (mainThread) {
      seen = ReleaseAfterADeepCall();
    } else {
      std::thread other([&] { seen = ReleaseAfterADeepCall(); });
      other.join();
    }
    EXPECT_GE(seen.before, seen.pages - 1) << "the deep call's pages were never resident";
    EXPECT_EQ(seen.after, 0u);
    EXPECT_TRUE(seen.keptAbove);
  }
}

}  // namespace
