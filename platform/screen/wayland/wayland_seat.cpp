// The seat: the pointer over our surfaces, and the keyboard through xkbcommon with
// the compositor's keymap. Keys repeat by our own timer, at the compositor's rate.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>

#include "platform/screen/cursor_theme.h"
#include "platform/screen/keysym_keys.h"
#include "platform/screen/pointer_shapes.h"
#include "platform/screen/wayland/wayland_cursor.h"
#include "platform/screen/wayland/wayland_rounding.h"
#include "platform/screen/wayland/wayland_state.h"
#include "platform/screen/wayland/wayland_xkb.h"

namespace screen {

namespace {

using Kind = InputEvent::Kind;
using State = WaylandScreen::State;

// Our coordinates of a point on a window's surface.
void PlaceOnScreen(State& s, const WlWin& w, wl_fixed_t sx, wl_fixed_t sy) {
  s.pointerX = w.rect.left + w.shownArea.left + w.toOurs(wl_fixed_to_double(sx));
  s.pointerY = w.rect.top + w.shownArea.top + w.toOurs(wl_fixed_to_double(sy));
}

// A move replaces the newest pending event only if that is a move too, so one queued before a
// button press keeps its place ahead of the press.
void PushMove(State& s, uint32_t time) {
  InputEvent e;
  e.kind = Kind::MouseMove;
  e.x = s.pointerX;
  e.y = s.pointerY;
  e.time = time;
  if (s.pointerOn) e.window = s.pointerOn->hwnd;
  // Only where the pointer is now matters.
  if (!s.pending.empty() && s.pending.back().kind == Kind::MouseMove) s.pending.back() = e;
  else s.push(e);
}

// ---- the pointer -------------------------------------------------------------------------

void OnPointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy) {
  auto& s = *static_cast<State*>(data);
  s.pointerOn = s.findSurface(surface);
  // Stored before showPointer runs, which does nothing without an enter serial and passes it on
  // with the cursor.
  s.pointerEnterSerial = serial;
  s.showPointer(s.pointerOn ? s.pointerOn->pointerShape : PointerShape::Arrow);
  if (!s.pointerOn) return;
  PlaceOnScreen(s, *s.pointerOn, sx, sy);
  // An enter event carries no time of its own, so the last key's time stands in.
  PushMove(s, s.lastKeyTime);
}

// pointerX and pointerY keep their last values, which key events go on reporting.
void OnPointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) { static_cast<State*>(data)->pointerOn = nullptr; }

void OnPointerMotion(void* data, wl_pointer*, uint32_t time, wl_fixed_t sx, wl_fixed_t sy) {
  auto& s = *static_cast<State*>(data);
  if (!s.pointerOn) return;
  PlaceOnScreen(s, *s.pointerOn, sx, sy);
  PushMove(s, time);
}

void OnPointerButton(void* data, wl_pointer*, uint32_t serial, uint32_t time, uint32_t button, uint32_t state) {
  auto& s = *static_cast<State*>(data);
  int b = button == BTN_LEFT ? 1 : button == BTN_MIDDLE ? 2 : button == BTN_RIGHT ? 3 : 0;
  if (!b) return;  // extra buttons
  bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
  if (down) s.buttonSerial = s.inputSerial = s.grabSerial = s.pressSerial = serial;
  InputEvent e;
  e.kind = down ? Kind::ButtonDown : Kind::ButtonUp;
  e.x = s.pointerX;
  e.y = s.pointerY;
  e.button = b;
  e.time = time;
  if (s.keyState) {
    e.shift = Xkb().stateModNameIsActive(s.keyState, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0;
    e.ctrl = Xkb().stateModNameIsActive(s.keyState, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
    e.alt = Xkb().stateModNameIsActive(s.keyState, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
  }
  if (s.pointerOn) e.window = s.pointerOn->hwnd;
  s.push(e);
}

// These handlers do nothing but must be there: libwayland aborts when an event arrives whose
// listener entry is null.
void OnPointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void OnPointerFrame(void*, wl_pointer*) {}
void OnPointerAxisSource(void*, wl_pointer*, uint32_t) {}
void OnPointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void OnPointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener kPointerListener = {OnPointerEnter, OnPointerLeave,      OnPointerMotion,
                                              OnPointerButton, OnPointerAxis,      OnPointerFrame,
                                              OnPointerAxisSource, OnPointerAxisStop, OnPointerAxisDiscrete};

// ---- the keyboard ------------------------------------------------------------------------

void StopRepeat(State& s) {
  // Cleared even where there is no timer, since onRepeatTimer takes 0 to mean that no key repeats.
  // The all-zero time below disarms the timer.
  s.repeatKey = 0;
  if (s.repeatFd < 0) return;
  itimerspec off{};
  timerfd_settime(s.repeatFd, 0, &off, nullptr);
}

// Compiles the keymap the compositor sent last, if not yet done: on the first key or
// the first modifier that is held (the keyboard comes to a window only once it is
// shown), never before the first frame.
void CompilePendingKeymap(State& s) {
  if (s.pendingKeymapFd < 0) return;
  int fd = s.pendingKeymapFd;
  uint32_t size = s.pendingKeymapSize;
  s.pendingKeymapFd = -1;
  void* text = size > 0 ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  close(fd);
  if (text == MAP_FAILED) return;
  if (!s.xkb && Xkb().loaded()) s.xkb = Xkb().contextNew(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap =
      s.xkb ? Xkb().keymapNewFromBuffer(s.xkb, static_cast<const char*>(text), size - 1, XKB_KEYMAP_FORMAT_TEXT_V1,
                                         XKB_KEYMAP_COMPILE_NO_FLAGS)
            : nullptr;
  munmap(text, size);
  if (!keymap) return;
  if (s.keyState) Xkb().stateUnref(s.keyState);
  if (s.keymap) Xkb().keymapUnref(s.keymap);
  s.keymap = keymap;
  s.keyState = Xkb().stateNew(keymap);
}

void OnKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  auto& s = *static_cast<State*>(data);
  if (s.pendingKeymapFd >= 0) close(s.pendingKeymapFd);  // a newer one replaces it
  s.pendingKeymapFd = -1;
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    close(fd);
    return;
  }
  s.pendingKeymapFd = fd;
  s.pendingKeymapSize = size;
}

void OnKeyboardEnter(void* data, wl_keyboard*, uint32_t serial, wl_surface*, wl_array*) {
  static_cast<State*>(data)->inputSerial = serial;
}

// The release of a key still held goes to another client, so without this the key would repeat on
// with no one to stop it.
void OnKeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) { StopRepeat(*static_cast<State*>(data)); }

// The key's event: its virtual key from its unshifted symbol in the current layout (the
// keypad's digits by their own), its character from the state of the modifiers.
bool KeyEvent(State& s, uint32_t key, bool down, DWORD time, InputEvent& e) {
  CompilePendingKeymap(s);
  if (!s.keyState) return false;
  xkb_keycode_t code = key + 8;  // evdev codes to XKB's
  xkb_keysym_t sym = Xkb().stateKeyGetOneSym(s.keyState, code);
  WORD vk = 0;
  if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) vk = VirtualKeyForKeysym(sym);
  for (xkb_layout_index_t layout : {Xkb().stateKeyGetLayout(s.keyState, code), xkb_layout_index_t{0}}) {
    if (vk || layout == XKB_LAYOUT_INVALID) continue;
    const xkb_keysym_t* syms = nullptr;
    if (Xkb().keymapKeyGetSymsByLevel(s.keymap, code, layout, 0, &syms) > 0) vk = VirtualKeyForKeysym(syms[0]);
  }
  uint32_t ch = down ? Xkb().stateKeyGetUtf32(s.keyState, code) : 0;
  if (ch > 0xFF) ch = 0;  // our characters are 8-bit
  if (!vk && !ch) return false;
  e = InputEvent{};
  e.kind = down ? Kind::KeyDown : Kind::KeyUp;
  e.vk = vk;
  e.ch = static_cast<char>(ch);
  e.shift = Xkb().stateModNameIsActive(s.keyState, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0;
  e.ctrl = Xkb().stateModNameIsActive(s.keyState, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
  // Alt's own press and release count as Alt held, so that Alt alone opens the menu bar.
  e.alt = Xkb().stateModNameIsActive(s.keyState, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0 || vk == VK_MENU;
  e.x = s.pointerX;
  e.y = s.pointerY;
  e.time = time;
  return true;
}

void OnKey(void* data, wl_keyboard*, uint32_t serial, uint32_t time, uint32_t key, uint32_t state) {
  auto& s = *static_cast<State*>(data);
  bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
  s.lastKeyTime = time;
  if (down) s.inputSerial = s.pressSerial = serial;
  s.grabSerial = serial;
  if (!down && key == s.repeatKey) StopRepeat(s);
  InputEvent e;
  if (!KeyEvent(s, key, down, time, e)) return;
  s.push(e);
  if (down && s.keymap && Xkb().keymapKeyRepeats(s.keymap, key + 8) && s.repeatRate > 0 && s.repeatFd >= 0) {
    s.repeatKey = key;
    itimerspec t{};
    t.it_value.tv_sec = s.repeatDelay / 1000;
    t.it_value.tv_nsec = (s.repeatDelay % 1000) * 1000000L;
    long interval = 1000000000L / s.repeatRate;
    t.it_interval.tv_sec = interval / 1000000000L;
    t.it_interval.tv_nsec = interval % 1000000000L;
    timerfd_settime(s.repeatFd, 0, &t, nullptr);
  }
}

void OnModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                 uint32_t group) {
  auto& s = *static_cast<State*>(data);
  // No modifier held, latched or locked is what a new keymap's state starts with: such
  // an event (the one that follows the keyboard's enter, as a rule) leaves the keymap
  // to the first key, so that its compiling and its memory stay out of the start.
  if (depressed | latched | locked | group) CompilePendingKeymap(s);
  if (s.keyState) Xkb().stateUpdateMask(s.keyState, depressed, latched, locked, 0, 0, group);
}

void OnRepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
  auto& s = *static_cast<State*>(data);
  s.repeatRate = std::max(rate, 0);
  // At least 1 ms, as a first expiry of zero would disarm the timer instead of firing at once.
  s.repeatDelay = std::max(delay, 1);
}

const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnKeyboardEnter, OnKeyboardLeave,
                                                OnKey,    OnModifiers,     OnRepeatInfo};

// ---- the seat ----------------------------------------------------------------------------

void OnCapabilities(void* data, wl_seat* seat, uint32_t caps) {
  // Each event gives the full set of capabilities and may come again, so a device is made only
  // when absent and released only when it has gone.
  auto& s = *static_cast<State*>(data);
  bool pointer = caps & WL_SEAT_CAPABILITY_POINTER, keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
  if (pointer && !s.pointer) {
    s.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(s.pointer, &kPointerListener, &s);
  } else if (!pointer && s.pointer) {
    wl_pointer_release(s.pointer);
    s.pointer = nullptr;
    // No leave event will come from a released pointer, so the window under it is forgotten here.
    s.pointerOn = nullptr;
  }
  if (keyboard && !s.keyboard) {
    s.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(s.keyboard, &kKeyboardListener, &s);
  } else if (!keyboard && s.keyboard) {
    wl_keyboard_release(s.keyboard);
    s.keyboard = nullptr;
    StopRepeat(s);
  }
}

void OnSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};

}  // namespace

void State::bindSeat(uint32_t name, uint32_t version) {
  // Version 5 for the pointer's frame events and wl_pointer/wl_keyboard.release.
  seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
  wl_seat_add_listener(seat, &kSeatListener, this);
  // Non-blocking, because a key release dispatched between poll and onRepeatTimer disarms the
  // timer, and a blocking read would then hang.
  repeatFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
}

void State::releaseSeat() {
  if (cursorSurface) wl_surface_destroy(cursorSurface);
  if (cursorTheme) WaylandCursor().themeDestroy(cursorTheme);
  if (pointer) wl_pointer_release(pointer);
  if (keyboard) wl_keyboard_release(keyboard);
  if (seat) wl_seat_release(seat);
  if (keyState) Xkb().stateUnref(keyState);
  if (keymap) Xkb().keymapUnref(keymap);
  if (xkb) Xkb().contextUnref(xkb);
  if (pendingKeymapFd >= 0) close(pendingKeymapFd);
  if (repeatFd >= 0) close(repeatFd);
  cursorSurface = nullptr;
  cursorTheme = nullptr;
  pointer = nullptr;
  keyboard = nullptr;
  seat = nullptr;
  keyState = nullptr;
  keymap = nullptr;
  xkb = nullptr;
  pendingKeymapFd = -1;
  repeatFd = -1;
}

void State::onRepeatTimer() {
  uint64_t expirations = 0;
  // The read also clears the descriptor's readiness; left unread, it would wake every poll at
  // once.
  if (read(repeatFd, &expirations, sizeof expirations) != sizeof expirations || !repeatKey) return;
  // One press for however many intervals went by: a slow program does not run ahead.
  InputEvent e;
  // Goes through KeyEvent anew, so a modifier pressed during the repeat changes the characters
  // that follow.
  if (KeyEvent(*this, repeatKey, true, lastKeyTime, e)) push(e);
}

// The pointer's shape from the desktop's cursor theme (libwayland-cursor has an arrow
// of its own where the theme is missing); the library and the theme are loaded when
// the pointer first comes, so the first picture waits for neither.
void State::showPointer(PointerShape shape) {
  if (!pointer || !pointerEnterSerial) return;
  shownShape = shape;
  if (!cursorTried) {
    cursorTried = true;
    CursorTheme t = DesktopCursorTheme();
    cursorScale = std::max(1, CeiledToInt(density));
    if (WaylandCursor().loaded())
      cursorTheme = WaylandCursor().themeLoad(t.name.empty() ? nullptr : t.name.c_str(), t.size * cursorScale, shm);
    if (cursorTheme) cursorSurface = wl_compositor_create_surface(compositor);
  }
  wl_cursor* cursor = nullptr;
  for (PointerShape s : {shape, PointerShape::Arrow})
    if (cursorTheme && !cursor)
      for (const char* name : ThemeNamesOf(s))
        if (!cursor) cursor = WaylandCursor().themeGetCursor(cursorTheme, name);
  if (!cursor || cursor->image_count == 0 || !cursorSurface) {
    wl_pointer_set_cursor(pointer, pointerEnterSerial, nullptr, 0, 0);
    return;
  }
  wl_cursor_image* image = cursor->images[0];
  wl_buffer* buffer = WaylandCursor().imageGetBuffer(image);
  wl_surface_set_buffer_scale(cursorSurface, cursorScale);
  wl_surface_attach(cursorSurface, buffer, 0, 0);
  wl_surface_damage_buffer(cursorSurface, 0, 0, static_cast<int32_t>(image->width), static_cast<int32_t>(image->height));
  wl_surface_commit(cursorSurface);
  wl_pointer_set_cursor(pointer, pointerEnterSerial, cursorSurface, static_cast<int32_t>(image->hotspot_x) / cursorScale,
                        static_cast<int32_t>(image->hotspot_y) / cursorScale);
}

}  // namespace screen
