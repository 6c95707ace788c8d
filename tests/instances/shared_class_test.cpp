// Window classes that serve every instance: their records, and a further instance
// that creates windows of a class it never registered.
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/examine.h"
#include "platform/kernel/rendezvous.h"
#include "platform/kernel/shared_class.h"
#include "platform/kernel/task.h"
#include "tests/instances/forked_peer.h"
#include "tests/support/harness.h"

namespace {

LONG NotExported(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void Register(const char* name, WNDPROC proc) {
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = proc;
  wc.hInstance = 1;
  wc.hIcon = LoadIcon(1, "Tavrinel");
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = GetStockObject(GRAY_BRUSH);
  wc.lpszMenuName = "Tavrinel";
  wc.lpszClassName = name;
  RegisterClass(&wc);
}

TEST(ClassRecords, WireFormRoundTripsAndRefusesDamage) {
  std::vector<kernel::ClassRecord> records(2);
  records[0] = {"Tavrinel", 3, "MAINWNDPROC", "TAVRINEL", 32512, 0, "Tavrinel"};
  records[1] = {"Plain", 0, "TESTWNDPROC", "", 0, -1, ""};
  std::vector<uint8_t> bytes = kernel::EncodeClasses(records);
  std::optional<std::vector<kernel::ClassRecord>> decoded = kernel::DecodeClasses(bytes);
  ASSERT_TRUE(decoded);
  const std::vector<kernel::ClassRecord>& back = *decoded;
  ASSERT_EQ(back.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back[i].name, records[i].name);
    EXPECT_EQ(back[i].style, records[i].style);
    EXPECT_EQ(back[i].procedure, records[i].procedure);
    EXPECT_EQ(back[i].icon, records[i].icon);
    EXPECT_EQ(back[i].cursor, records[i].cursor);
    EXPECT_EQ(back[i].brush, records[i].brush);
    EXPECT_EQ(back[i].menu, records[i].menu);
  }
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(kernel::DecodeClasses(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut))) << cut;
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(kernel::DecodeClasses(longer));
  records[1].brush = 7;  // no stock brush
  EXPECT_FALSE(kernel::DecodeClasses(kernel::EncodeClasses(records)));
}

class SharedClasses : public ::testing::Test {
 protected:
  void TearDown() override {
    kernel::EndInstance();
    kernel::ForgetClasses();
  }
  instances::RuntimeDirectory runtime_;
};

TEST_F(SharedClasses, FurtherInstanceUsesTheClassesOfThePreviousOne) {
  instances::ForkedPeer peer(
      [] {
        Register("Shared", harness::TESTWNDPROC);
        Register("Private", NotExported);  // no exported name: nothing another instance can bind
      },
      {[] { Register("Late", harness::TESTWNDPROC); }});
  ASSERT_NE(peer.handle(), 0);
  ASSERT_EQ(kernel::StartInstance(instances::kUnitDisplay).previous, peer.handle());

  std::optional<kernel::ImportedClass> shared = kernel::ImportClass("SHARED");
  ASSERT_TRUE(shared);
  const WNDCLASS wc = shared->wndClass();
  EXPECT_STREQ(wc.lpszClassName, "Shared");
  EXPECT_EQ(wc.style, CS_HREDRAW | CS_VREDRAW);
  EXPECT_EQ(wc.lpfnWndProc, harness::TESTWNDPROC);
  EXPECT_NE(wc.hIcon, 0);
  EXPECT_EQ(wc.hIcon, LoadIcon(1, "Tavrinel"));
  EXPECT_EQ(wc.hCursor, LoadCursor(0, IDC_ARROW));
  EXPECT_EQ(wc.hbrBackground, GetStockObject(GRAY_BRUSH));
  EXPECT_STREQ(wc.lpszMenuName, "Tavrinel");

  EXPECT_FALSE(kernel::ImportClass("Private"));
  EXPECT_FALSE(kernel::ImportClass("Nowhere"));
  // Registered there after this instance started: asked for when it is needed.
  ASSERT_TRUE(peer.run(0));
  EXPECT_TRUE(kernel::ImportClass("Late"));

  // The classes outlive the instance that registered them.
  peer.end();
  EXPECT_TRUE(kernel::ImportClass("Shared"));
  EXPECT_TRUE(kernel::ImportClass("Late"));

  // A window of the class, in an instance that never registered it.
  harness::Run run = harness::RunProgram("", [](HINSTANCE instance) -> SHORT {
    HWND hwnd = CreateWindow("Shared", "Shared window", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 0, 0, 0, 0, 0,
                             instance, nullptr);
    std::optional<examine::WindowInfo> w = examine::Describe(hwnd);
    if (!w) return 10;
    if (w->procedure != harness::TESTWNDPROC) return 11;
    if (w->classIcon != LoadIcon(instance, "Tavrinel") || w->classIcon == 0) return 12;
    if (w->classCursor != LoadCursor(0, IDC_ARROW)) return 13;
    if (w->classBackground != GetStockObject(GRAY_BRUSH)) return 14;
    if (examine::MenuItems(GetMenu(hwnd)).empty()) return 15;
    // The class is here now: registering it again is refused.
    WNDCLASS again{};
    again.lpfnWndProc = harness::TESTWNDPROC;
    again.lpszClassName = "Shared";
    if (RegisterClass(&again)) return 16;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    return harness::PumpMessages();
  });
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

// Peers that end while a further instance starts, on their listener thread.
bool EndsWhenAskedForClasses(kernel::PeerRequest, const std::vector<uint8_t>&, std::vector<uint8_t>&) { _exit(0); }
bool EndsWhenReadFrom(kernel::PeerRequest request, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply) {
  if (request == kernel::PeerRequest::ReadData) _exit(0);
  return instances::AnswerAsAnInstance(request, payload, reply);
}

bool AnswersDataLate(kernel::PeerRequest request, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply) {
  if (request == kernel::PeerRequest::ReadData) std::this_thread::sleep_for(std::chrono::seconds(1));
  return instances::AnswerAsAnInstance(request, payload, reply);
}

uint16_t choice = 105;
uint16_t otherChoice = 108;

// Whatever the previous instance does while a further one starts, the further one can
// create its windows: it has the classes and the data of its previous instance, or,
// when either cannot be read in time, neither, and starts as a first instance with
// the defaults, within the start-up's one wait.
TEST_F(SharedClasses, PreviousThatEndsDuringTheStartUpLeavesItsClassesOrNone) {
  struct Case {
    const char* what;
    kernel::PeerAnswer answer;
    bool isPrevious;
  } cases[] = {
      {"ends when asked for its classes", EndsWhenAskedForClasses, false},
      {"ends when its data is read", EndsWhenReadFrom, false},
      {"answers its data only after a second", AnswersDataLate, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    instances::ForkedPeer peer(
        [] {
          Register("Handed", harness::TESTWNDPROC);
          choice = 107;
          otherChoice = 109;
        },
        {}, true, c.answer);
    ASSERT_NE(peer.handle(), 0);
    auto started = std::chrono::steady_clock::now();
    kernel::TaskStart me = kernel::StartInstance(instances::kUnitDisplay);
    EXPECT_EQ(me.previous != 0, c.isPrevious);
    EXPECT_EQ(kernel::ImportClass("Handed").has_value(), c.isPrevious);
    EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&choice), 2), 0);
    EXPECT_EQ(GetInstanceData(me.previous, reinterpret_cast<BYTE*>(&otherChoice), 2), 0);
    // Not half a second for each read: the reads share what is left of the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::milliseconds(kernel::kStartupWaitMs + kernel::kPeerAnswerMs / 2));
    EXPECT_EQ(choice, 105);
    EXPECT_EQ(otherChoice, 108);
    kernel::EndInstance();
    kernel::ForgetClasses();
  }
}

}  // namespace
