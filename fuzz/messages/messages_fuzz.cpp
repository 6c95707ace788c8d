// messages_fuzz: random input and random messages into the running program.
//
// The program runs once for the whole fuzzing session, on a headless screen, on a
// thread of its own: LLVMFuzzerInitialize starts it, and its input source hands each
// fuzz input to it as a run of operations (ops.h): messages posted to the main window
// and to the open dialog (so that they reach MAINWNDPROC, UNITSWNDPROC and
// ABOUTWNDPROC through the window system), sizes, keys, clicks on menus, dialog
// controls and anywhere on the screen, drags. Only one of the two threads runs at a
// time. Before every event the program's state must hold:
//   - currentUnits is 105 to 107 and currentColors 108 or 109;
//   - of the two colour items, exactly the one whose id is currentColors is checked.
//
// The run must not end: WM_DESTROY, WM_NCDESTROY and WM_QUIT are never posted, nor
// messages whose lParam is a pointer; the main window's procedure is wrapped so that
// WM_CLOSE (from Alt+F4, the system menu's Close, a double click on its box) stops
// there. The wrapper also tells when a modal loop (a dialog, a menu, moving or sizing)
// runs inside the main window's procedure: such a loop is ended with Escape, a button
// release or "Cancel" when it has run for a while and at the end of every input, so
// that each input starts from the main window at rest.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "fuzz/messages/ops.h"
#include "platform/kernel/task.h"
#include "mainwnd/display_state.h"
#include "platform/examine.h"
#include "resources/ids.h"
#include "programs/runner/script.h"
#include "platform/screen/headless/headless_screen.h"

using namespace fuzzops;
using Kind = screen::InputEvent::Kind;

namespace {

constexpr int kScreenWidth = 400, kScreenHeight = 300;  // small: fewer pixels to paint
constexpr int kMaxOps = 400;             // operations taken from one input
constexpr int kOpsInModalLoop = 16;      // after this many, each operation first ends a loop
constexpr int kClosingSteps = 200;       // steps to end every loop at the end of an input

// TAVRINEL_FUZZ_TRACE=1 in the environment: every event and posted message on
// standard error, to follow an input that fails.
bool tracing = false;

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* format, ...) {
  if (!tracing) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

void Fail(const char* what) {
  std::fprintf(stderr, "messages_fuzz: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

// ---- the main window's wrapper --------------------------------------------------------

WNDPROC programProc = nullptr;
int programDepth = 0;  // calls of the main window's procedure now running

LONG GuardProc(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
  if (message == WM_CLOSE) return 0;
  ++programDepth;
  LONG result = programProc(hwnd, message, wParam, lParam);
  --programDepth;
  return result;
}

// ---- what must hold -------------------------------------------------------------------

// The first item with this command id in the menu or its pop-ups, depth first.
std::optional<examine::MenuItemInfo> FindCommandItem(HMENU menu, WORD id) {
  for (const examine::MenuItemInfo& i : examine::MenuItems(menu)) {
    if (i.popup) {
      if (std::optional<examine::MenuItemInfo> found = FindCommandItem(i.popup, id)) return found;
    } else if (!(i.flags & MF_SEPARATOR) && i.id == id) {
      return i;
    }
  }
  return std::nullopt;
}

void CheckState() {
  if (displayState.currentUnits < IDM_PIXELS || displayState.currentUnits > IDM_INCHES)
    Fail("currentUnits is not 105, 106 or 107");
  if (displayState.currentColors < IDM_BLACK_ON_WHITE || displayState.currentColors > IDM_WHITE_ON_BLACK)
    Fail("currentColors is not 108 or 109");
  HWND main = examine::MainWindow();
  if (!main) Fail("the main window is gone");
  HMENU menu = GetMenu(main);
  for (WORD id = IDM_BLACK_ON_WHITE; id <= IDM_WHITE_ON_BLACK; ++id) {
    std::optional<examine::MenuItemInfo> item = FindCommandItem(menu, id);
    if (!item) Fail("a colour item is missing from the menu");
    bool checked = (item->flags & MF_CHECKED) != 0;
    if (checked != (id == displayState.currentColors)) Fail("the check mark is not on the item of currentColors");
  }
}

// ---- tables ---------------------------------------------------------------------------

// Messages worth sending often. None of them ends the program or carries a pointer.
constexpr std::array<WORD, 44> kMessages{
    WM_NULL,          WM_MOVE,          WM_SIZE,         WM_ACTIVATE,      WM_SETFOCUS,     WM_KILLFOCUS,
    WM_ENABLE,        WM_GETTEXTLENGTH, WM_PAINT,        WM_CLOSE,         WM_ERASEBKGND,   WM_SHOWWINDOW,
    WM_SETCURSOR,     WM_MOUSEACTIVATE, WM_NCHITTEST,    WM_NCPAINT,       WM_NCACTIVATE,   WM_GETDLGCODE,
    WM_NCMOUSEMOVE,   WM_NCLBUTTONDOWN, WM_NCLBUTTONUP,  WM_NCLBUTTONDBLCLK, WM_KEYDOWN,    WM_KEYUP,
    WM_CHAR,          WM_SYSKEYDOWN,    WM_SYSKEYUP,     WM_SYSCHAR,       WM_INITDIALOG,   WM_COMMAND,
    WM_SYSCOMMAND,    WM_INITMENU,      WM_INITMENUPOPUP, WM_MENUSELECT,   WM_ENTERIDLE,    WM_MOUSEMOVE,
    WM_LBUTTONDOWN,   WM_LBUTTONUP,     WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,  WM_RBUTTONUP,    BM_GETCHECK,
    BM_SETCHECK,      BM_SETSTATE};

constexpr std::array<WORD, 40> kWords{
    0,          1,          2,          3,          5,           IDS_FORMAT, IDM_PIXELS, IDM_MILLIMETERS,
    IDM_INCHES, IDM_BLACK_ON_WHITE, IDM_WHITE_ON_BLACK, IDM_ABOUT, IDM_UNITS, 112, IDM_SEPARATOR,
    SC_SIZE,    SC_MOVE,    SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE, SC_RESTORE, SC_MOVE | 2, SC_SIZE | 8,
    HTCAPTION,  HTLEFT,     HTBOTTOMRIGHT, HTCLIENT, VK_RETURN, VK_ESCAPE, VK_TAB, VK_SPACE, VK_F4, VK_F10,
    VK_MENU,    VK_DOWN,    'C',        'U',        0x7FFF,     0x8000,      0xFFFF};

// Messages that end the program or a window, or whose lParam is a pointer.
bool Forbidden(WORD message) {
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_QUIT:
    case WM_GETMINMAXINFO:
    case WM_NCCREATE:
    case WM_NCDESTROY:
    case WM_NCCALCSIZE:
      return true;
    default:
      return false;
  }
}

using Key = runner::KeyStroke;
constexpr std::array<Key, 26> kKeys{{
    {VK_RETURN, '\r', false, false}, {VK_ESCAPE, 0x1B, false, false}, {VK_TAB, '\t', false, false},
    {VK_TAB, '\t', true, false},     {VK_SPACE, ' ', false, false},   {VK_UP, 0, false, false},
    {VK_DOWN, 0, false, false},      {VK_LEFT, 0, false, false},      {VK_RIGHT, 0, false, false},
    {VK_F10, 0, false, false},       {VK_MENU, 0, false, true},       {VK_SPACE, ' ', false, true},
    {VK_F4, 0, false, true},         {'C', 'c', false, false},        {'C', 'c', false, true},
    {'U', 'u', false, true},         {'B', 'b', false, false},        {'W', 'w', false, false},
    {'P', 'p', false, false},        {'M', 'm', false, false},        {'I', 'i', false, false},
    {'O', 'o', false, false},        {'A', 'a', false, true},         {'X', 'x', false, false},
    {'1', '1', false, false},        {VK_RETURN, '\r', false, true},
}};

constexpr std::array<const char*, 9> kPopupItems{"Black on White", "White on Black", "Restore", "Move", "Size",
                                                 "Minimize",       "Maximize",       "Close",   "About..."};

bool CenterOf(const gdi::Rect& r, int& x, int& y) {
  if (r.empty()) return false;
  x = (r.left + r.right) / 2;
  y = (r.top + r.bottom) / 2;
  return true;
}

// The topmost dialog, or 0: the topmost shown window that is neither the main window
// nor a pop-up menu. (Not simply the active window: a dialog ended inside another
// leaves the activation to their owner.)
HWND TopDialog() {
  const std::vector<HWND> stacking = examine::TopLevelWindows();
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
    std::optional<examine::WindowInfo> w = examine::Describe(*it);
    if (w && w->visible && w->hwnd != examine::MainWindow() && !w->popupMenu) return w->hwnd;
  }
  return 0;
}

// ---- the input source -----------------------------------------------------------------

struct Handoff {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<uint8_t> input;
  bool inputWaiting = false;
  bool programWaiting = false;
};
// Never destroyed: the program's thread still waits on it when the process exits.
Handoff* handoff = new Handoff;

class FuzzInput : public screen::InputSource {
 public:
  screen::InputEvent next() override {
    if (!programProc) takeOverMainWindow();
    for (;;) {
      CheckState();
      while (!steps_.empty()) {
        Step step = std::move(steps_.front());
        steps_.pop_front();
        screen::InputEvent e;
        if (step(e)) {
          e.time = clock_;
          clock_ += 10;
          Trace("event %d at %d,%d key %d; depth %d, active %d\n", static_cast<int>(e.kind), e.x, e.y, e.vk,
                programDepth, examine::ActiveWindow());
          return e;
        }
        // Nothing to click there: the rest of this operation goes.
        steps_.clear();
      }
      if (programDepth > 0) ++opsInLoop_;
      else opsInLoop_ = 0;
      if (data_ && data_->remaining_bytes() > 0 && ops_ < kMaxOps) {
        if (opsInLoop_ > kOpsInModalLoop) rescue();
        decode();
        ++ops_;
        continue;
      }
      if (programDepth > 0) {
        if (++closingSteps_ > kClosingSteps) Fail("a modal loop does not end on Escape, a button release or Cancel");
        rescue();
        continue;
      }
      waitForInput();
    }
  }

 private:
  using Step = std::function<bool(screen::InputEvent&)>;

  void takeOverMainWindow() {
    HWND main = examine::MainWindow();
    std::optional<examine::WindowInfo> w = examine::Describe(main);
    if (!w) Fail("no main window after start-up");
    programProc = examine::ReplaceWindowProc(main, GuardProc);
    home_ = w->rect;
  }

  // Hands the turn back to the fuzzer and takes the next input.
  void waitForInput() {
    std::unique_lock<std::mutex> lock(handoff->mutex);
    handoff->programWaiting = true;
    handoff->changed.notify_all();
    handoff->changed.wait(lock, [] { return handoff->inputWaiting; });
    handoff->inputWaiting = false;
    handoff->programWaiting = false;
    input_ = std::move(handoff->input);
    data_ = std::make_unique<FuzzedDataProvider>(input_.data(), input_.size());
    ops_ = 0;
    closingSteps_ = 0;
    reset();
  }

  // The same starting point for every input: the main window where it started, 320
  // by 200, black on white, in pixels.
  void reset() {
    steps_.push_back([this](screen::InputEvent& e) {
      HWND main = examine::MainWindow();
      MoveWindow(main, static_cast<SHORT>(home_.left), static_cast<SHORT>(home_.top),
                 static_cast<SHORT>(home_.width()), static_cast<SHORT>(home_.height()), TRUE);
      examine::SetClientSize(main, 320, 200);
      PostMessage(main, WM_COMMAND, IDM_BLACK_ON_WHITE, 0);
      PostMessage(main, WM_COMMAND, IDM_UNITS, 0);
      return wake(e);
    });
    steps_.push_back([](screen::InputEvent& e) {
      if (HWND d = TopDialog()) PostMessage(d, WM_COMMAND, IDM_PIXELS, 0);
      return wake(e);
    });
    steps_.push_back([](screen::InputEvent& e) {
      if (HWND d = TopDialog()) PostMessage(d, WM_COMMAND, IDOK, 0);
      return wake(e);
    });
  }

  // One step towards the main window at rest.
  void rescue() {
    switch (rescues_ % 3) {
      case 0:
        key({VK_ESCAPE, 0x1B, false, false});
        break;
      case 1:
        steps_.push_back([](screen::InputEvent& e) {
          POINT p = examine::CursorPosition();
          return mouse(e, Kind::ButtonUp, p.x, p.y, 1);
        });
        break;
      default:
        steps_.push_back([](screen::InputEvent& e) {
          if (HWND d = TopDialog()) PostMessage(d, WM_COMMAND, IDCANCEL, 0);
          return wake(e);
        });
        break;
    }
    ++rescues_;
  }

  static bool wake(screen::InputEvent& e) {
    e = {};
    e.kind = Kind::Wake;
    return true;
  }
  static bool mouse(screen::InputEvent& e, Kind kind, int x, int y, int button) {
    e = {};
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    return true;
  }

  void key(Key k) {
    for (const screen::InputEvent& event : runner::KeyStrokeEvents(k))
      steps_.push_back([event](screen::InputEvent& e) {
        e = event;
        return true;
      });
  }

  // A click where `where` finds, when the click comes.
  void click(std::function<bool(int&, int&)> where, int button = 1, bool twice = false) {
    auto at = std::make_shared<std::pair<int, int>>(0, 0);
    steps_.push_back([where, at](screen::InputEvent& e) {
      return where(at->first, at->second) && mouse(e, Kind::MouseMove, at->first, at->second, 0);
    });
    for (int n = twice ? 2 : 1; n > 0; --n) {
      steps_.push_back([at, button](screen::InputEvent& e) { return mouse(e, Kind::ButtonDown, at->first, at->second, button); });
      steps_.push_back([at, button](screen::InputEvent& e) { return mouse(e, Kind::ButtonUp, at->first, at->second, button); });
    }
  }

  void drag(int x1, int y1, int x2, int y2, int moves) {
    steps_.push_back([=](screen::InputEvent& e) { return mouse(e, Kind::MouseMove, x1, y1, 0); });
    steps_.push_back([=](screen::InputEvent& e) { return mouse(e, Kind::ButtonDown, x1, y1, 1); });
    for (int i = 1; i <= moves; ++i) {
      int x = x1 + (x2 - x1) * i / moves, y = y1 + (y2 - y1) * i / moves;
      steps_.push_back([=](screen::InputEvent& e) { return mouse(e, Kind::MouseMove, x, y, 1); });
    }
    steps_.push_back([=](screen::InputEvent& e) { return mouse(e, Kind::ButtonUp, x2, y2, 1); });
  }

  int screenX() { return static_cast<int>(data_->ConsumeIntegral<uint16_t>() % (kScreenWidth + 32)) - 16; }
  int screenY() { return static_cast<int>(data_->ConsumeIntegral<uint16_t>() % (kScreenHeight + 32)) - 16; }

  void post(bool toDialog) {
    uint8_t choice = data_->ConsumeIntegral<uint8_t>();
    uint16_t raw = data_->ConsumeIntegral<uint16_t>();
    WORD message = choice < kFromTable ? kMessages[choice % kMessages.size()] : raw;
    if (Forbidden(message)) message = WM_NULL;
    choice = data_->ConsumeIntegral<uint8_t>();
    raw = data_->ConsumeIntegral<uint16_t>();
    WORD wParam = choice < kFromTable ? kWords[choice % kWords.size()] : raw;
    LONG lParam = static_cast<LONG>(data_->ConsumeIntegral<uint32_t>());
    steps_.push_back([=](screen::InputEvent& e) {
      HWND to = toDialog && TopDialog() ? TopDialog() : examine::MainWindow();
      Trace("post %d: message 0x%04X, wParam %u, lParam 0x%08X\n", to, message, wParam, static_cast<unsigned>(lParam));
      PostMessage(to, message, wParam, lParam);
      return wake(e);
    });
  }

  void decode() {
    switch (data_->ConsumeIntegral<uint8_t>() % kOpCount) {
      case kPostMain:
        post(false);
        break;
      case kPostDialog:
        post(true);
        break;
      case kSize: {
        int width = data_->ConsumeIntegral<uint16_t>() & 0x7FFF;
        int height = data_->ConsumeIntegral<uint16_t>() & 0x7FFF;
        steps_.push_back([=](screen::InputEvent& e) {
          examine::SetClientSize(examine::MainWindow(), width, height);
          return wake(e);
        });
        break;
      }
      case kKey:
        key(kKeys[data_->ConsumeIntegral<uint8_t>() % kKeys.size()]);
        break;
      case kMenuBar: {
        size_t index = data_->ConsumeIntegral<uint8_t>();
        click([index](int& x, int& y) {
          std::vector<gdi::Rect> rects = examine::MenuBarItemRects(examine::MainWindow());
          if (rects.empty()) return false;
          return CenterOf(rects[index % rects.size()], x, y);
        });
        break;
      }
      case kPopupItem: {
        const char* name = kPopupItems[data_->ConsumeIntegral<uint8_t>() % kPopupItems.size()];
        click([name](int& x, int& y) {
          std::optional<gdi::Rect> r = examine::OpenMenuItemRect(name);
          return r && CenterOf(*r, x, y);
        });
        break;
      }
      case kDialogControl: {
        size_t index = data_->ConsumeIntegral<uint8_t>();
        click([index](int& x, int& y) {
          std::optional<examine::WindowInfo> d = examine::Describe(TopDialog());
          if (!d || d->children.empty()) return false;
          std::optional<examine::WindowInfo> c = examine::Describe(d->children[index % d->children.size()]);
          return c && CenterOf(c->screenRect, x, y);
        });
        break;
      }
      case kClick: {
        int x = screenX(), y = screenY();
        uint8_t flags = data_->ConsumeIntegral<uint8_t>();
        click(
            [x, y](int& px, int& py) {
              px = x;
              py = y;
              return true;
            },
            flags & 2 ? 3 : 1, flags & 1);
        break;
      }
      case kDrag: {
        int x1 = screenX(), y1 = screenY(), x2 = screenX(), y2 = screenY();
        drag(x1, y1, x2, y2, 1 + data_->ConsumeIntegral<uint8_t>() % 5);
        break;
      }
      case kFrameDrag: {
        int part = data_->ConsumeIntegral<uint8_t>() % 9;
        int dx = static_cast<int>(data_->ConsumeIntegral<uint16_t>() % 1401) - 700;
        int dy = static_cast<int>(data_->ConsumeIntegral<uint16_t>() % 1401) - 700;
        HWND main = examine::MainWindow();
        std::optional<examine::WindowInfo> w = examine::Describe(main);
        if (!w) break;
        // The caption's middle, the four edges' middles and the four corners.
        const gdi::Rect r = w->rect;
        int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
        const gdi::Rect caption = examine::CaptionRect(main);
        const std::array<std::pair<int, int>, 9> points{{{midX, caption.top + caption.height() / 2},
                                                         {r.left, midY},
                                                         {r.right - 1, midY},
                                                         {midX, r.top},
                                                         {midX, r.bottom - 1},
                                                         {r.left, r.top},
                                                         {r.right - 1, r.top},
                                                         {r.left, r.bottom - 1},
                                                         {r.right - 1, r.bottom - 1}}};
        auto [x, y] = points[static_cast<size_t>(part)];
        drag(x, y, x + dx, y + dy, 3);
        break;
      }
      case kSystemBox: {
        bool twice = data_->ConsumeIntegral<uint8_t>() & 1;
        click(
            [](int& x, int& y) {
              return CenterOf(examine::SystemMenuBoxRect(examine::MainWindow()), x, y);
            },
            1, twice);
        break;
      }
      case kWait:
        clock_ += data_->ConsumeIntegral<uint16_t>();
        steps_.push_back(wake);
        break;
      default:
        break;
    }
  }

  std::deque<Step> steps_;
  std::vector<uint8_t> input_;
  std::unique_ptr<FuzzedDataProvider> data_;
  int ops_ = 0;
  int opsInLoop_ = 0;
  int rescues_ = 0;       // which way the next rescue tries
  int closingSteps_ = 0;  // rescues since the input ran out
  DWORD clock_ = 1000;
  gdi::Rect home_;
};

void RunProgram() {
  kernel::TaskStart start;
  start.instance = 1;
  kernel::RunTask(start);
  Fail("the program ended");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tracing = std::getenv("TAVRINEL_FUZZ_TRACE") != nullptr;
  static screen::HeadlessScreen* headless = new screen::HeadlessScreen(kScreenWidth, kScreenHeight, 208, 156);
  static FuzzInput* input = new FuzzInput;
  headless->setInputSource(input);
  screen::SetBackend(headless);
  std::thread(RunProgram).detach();
  std::unique_lock<std::mutex> lock(handoff->mutex);
  handoff->changed.wait(lock, [] { return handoff->programWaiting; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_lock<std::mutex> lock(handoff->mutex);
  handoff->input.assign(data, data + size);
  handoff->inputWaiting = true;
  handoff->programWaiting = false;
  handoff->changed.notify_all();
  handoff->changed.wait(lock, [] { return handoff->programWaiting; });
  return 0;
}
