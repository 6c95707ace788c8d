// Input as the queue hands it out: presses made into double clicks, and where posted
// messages, paints and the quit message go among input the window system has already
// taken from the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/batched_input.h"
#include "tests/support/harness.h"
#include "tests/support/message_sequence.h"

namespace {

using harness::BatchedInput;
using harness::ClickEvents;
using msgseq::Expected;
using Kind = screen::InputEvent::Kind;

// The window the input is meant for, and a point inside its client area.
constexpr int kLeft = 40, kTop = 30, kWidth = 300, kHeight = 200;
constexpr int kX = 150, kY = 150;

// Runs a window of a class with `classStyle` on input from `input`, recording what `rec` is set
// to record from the moment the window system first waits for input (once start-up's
// own messages are over). `react` sees each message first; a true answer ends it there.
void RunWindow(BatchedInput& input, WORD classStyle, msgseq::Recorder& rec,
               std::function<bool(HWND, WORD)> react = nullptr) {
  harness::testWindowProc = [&](HWND h, WORD m, WORD w, LONG l) -> LONG {
    if (input.waits() > 0) rec.record(h, m, w, l);
    if (react && react(h, m)) return 0;
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(h, m, w, l);
  };
  harness::RunProgram("", [&](HINSTANCE i) -> SHORT {
    harness::CurrentScreen().setInputSource(&input);
    WNDCLASS wc{};
    wc.style = classStyle;
    wc.lpfnWndProc = harness::TESTWNDPROC;
    wc.hInstance = i;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "Input";
    if (!RegisterClass(&wc)) return 99;
    HWND h = CreateWindow("Input", "Input", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, kLeft, kTop, kWidth, kHeight, 0,
                          0, i, nullptr);
    rec.name(h, "main");
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    return harness::PumpMessages();
  });
  harness::testWindowProc = nullptr;
}

screen::InputEvent Key(WORD vk, Kind kind, DWORD time) {
  screen::InputEvent e;
  e.kind = kind;
  e.vk = vk;
  e.time = time;
  return e;
}

// ---- presses and double clicks -------------------------------------------------------

struct Press {
  int dx;     // from the first press's place
  DWORD time;  // ms
};

struct ClickCase {
  const char* name;
  WORD classStyle;
  std::vector<Press> presses;  // each a click of its own, made when the window system waits
  std::vector<Expected> want;
  bool keyBetween = false;     // a key pressed between the first two clicks
};
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class Clicks : public testing::TestWithParam<ClickCase> {};

TEST_P(Clicks, MakeDoubleClicksOfTwoQuickPressesOnly) {
  const ClickCase& c = GetParam();
  std::vector<BatchedInput::Batch> batches;
  for (size_t i = 0; i < c.presses.size(); ++i) {
    batches.push_back(ClickEvents(kX + c.presses[i].dx, kY, c.presses[i].time));
    if (i == 0 && c.keyBetween)
      batches.push_back({Key(VK_SPACE, Kind::KeyDown, c.presses[0].time + 40),
                       Key(VK_SPACE, Kind::KeyUp, c.presses[0].time + 50)});
  }
  BatchedInput input(batches);
  msgseq::Recorder rec;
  rec.only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
  RunWindow(input, c.classStyle, rec);
  EXPECT_TRUE(msgseq::Matches(rec.heard(), c.want));
}

const Expected kDown{"main", WM_LBUTTONDOWN, 1};
const Expected kDouble{"main", WM_LBUTTONDBLCLK, 1};
const Expected kUp{"main", WM_LBUTTONUP, 0};

INSTANTIATE_TEST_SUITE_P(
    Input, Clicks,
    testing::Values(
        ClickCase{"OneClick", CS_DBLCLKS, {{0, 1000}}, {kDown, kUp}},
        ClickCase{"QuickSecondIsADoubleClick", CS_DBLCLKS, {{0, 1000}, {0, 1200}}, {kDown, kUp, kDouble, kUp}},
        // The double click used up the press before it: a third quick one starts anew.
        ClickCase{"ThirdQuickClickIsAPlainPress",
                  CS_DBLCLKS,
                  {{0, 1000}, {0, 1150}, {0, 1300}},
                  {kDown, kUp, kDouble, kUp, kDown, kUp}},
        ClickCase{"FourthQuickClickIsTheNextDoubleClick",
                  CS_DBLCLKS,
                  {{0, 1000}, {0, 1100}, {0, 1200}, {0, 1300}},
                  {kDown, kUp, kDouble, kUp, kDown, kUp, kDouble, kUp}},
        ClickCase{"SlowSecondIsAPress", CS_DBLCLKS, {{0, 1000}, {0, 1501}}, {kDown, kUp, kDown, kUp}},
        ClickCase{"SecondAtTheTimeLimitStillCounts", CS_DBLCLKS, {{0, 1000}, {0, 1500}}, {kDown, kUp, kDouble, kUp}},
        ClickCase{"FarSecondIsAPress", CS_DBLCLKS, {{0, 1000}, {5, 1100}}, {kDown, kUp, kDown, kUp}},
        ClickCase{"NearSecondCounts", CS_DBLCLKS, {{0, 1000}, {4, 1100}}, {kDown, kUp, kDouble, kUp}},
        ClickCase{"KeyBetweenPartsThem", CS_DBLCLKS, {{0, 1000}, {0, 1100}}, {kDown, kUp, kDown, kUp}, true},
        ClickCase{"ClassWithoutTheStyleHearsPresses", 0, {{0, 1000}, {0, 1100}}, {kDown, kUp, kDown, kUp}}),
    [](const testing::TestParamInfo<ClickCase>& i) { return i.param.name; });

// ---- the queue's order ---------------------------------------------------------------

// What the window does when it hears the first press.
enum class OnPress { Nothing, Posts, PostsAndQuits, Invalidates };

struct OrderCase {
  const char* name;
  bool closeFirst;  // the screen asks the window to close in the same batch, before the click
  OnPress onPress;
  std::vector<Expected> want;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class QueueOrder : public testing::TestWithParam<OrderCase> {};

constexpr WORD kPosted = WM_USER + 1;

TEST_P(QueueOrder, PostedThenInputThenQuitThenPaints) {
  const OrderCase& c = GetParam();
  // One batch: everything in it has been taken from the screen before the first is handled.
  BatchedInput::Batch batch;
  if (c.closeFirst) {
    screen::InputEvent close;
    close.kind = Kind::CloseRequest;
    close.window = 1;  // the first window made
    batch.push_back(close);
  }
  for (const screen::InputEvent& e : ClickEvents(kX, kY, 1000)) batch.push_back(e);
  BatchedInput input({batch});
  msgseq::Recorder rec;
  rec.only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CLOSE, WM_PAINT, kPosted});
  bool pressed = false;
  RunWindow(input, 0, rec, [&](HWND h, WORD m) {
    if (m == WM_CLOSE) return true;  // heard, but the window stays
    if (m != WM_LBUTTONDOWN || pressed) return false;
    pressed = true;
    if (c.onPress == OnPress::Posts || c.onPress == OnPress::PostsAndQuits) PostMessage(h, kPosted, 0, 0);
    if (c.onPress == OnPress::PostsAndQuits) PostQuitMessage(0);
    if (c.onPress == OnPress::Invalidates) InvalidateRect(h, nullptr, TRUE);
    return false;
  });
  EXPECT_TRUE(msgseq::Matches(rec.heard(), c.want));
}

INSTANTIATE_TEST_SUITE_P(
    Input, QueueOrder,
    testing::Values(
        // The release was taken with the press, before the window posted anything.
        OrderCase{"PostedGoesBeforeInputTakenEarlier",
                  false,
                  OnPress::Posts,
                  {{"main", WM_LBUTTONDOWN}, {"main", kPosted}, {"main", WM_LBUTTONUP}}},
        // The close request posts WM_CLOSE as it is taken: before the press behind it.
        OrderCase{"MessagePostedByAnEventGoesBeforeTheNextEvent",
                  true,
                  OnPress::Nothing,
                  {{"main", WM_CLOSE}, {"main", WM_LBUTTONDOWN}, {"main", WM_LBUTTONUP}}},
        OrderCase{"QuitWaitsForInputTakenEarlier",
                  false,
                  OnPress::PostsAndQuits,
                  {{"main", WM_LBUTTONDOWN}, {"main", kPosted}, {"main", WM_LBUTTONUP}}},
        OrderCase{"PaintWaitsForInputTakenEarlier",
                  false,
                  OnPress::Invalidates,
                  {{"main", WM_LBUTTONDOWN}, {"main", WM_LBUTTONUP}, {"main", WM_PAINT}}}),
    [](const testing::TestParamInfo<OrderCase>& i) { return i.param.name; });

}  // namespace
