// Keysyms to our virtual keys.
//
// The key's own symbol at level 0 (unshifted) decides the virtual key, as a keyboard's
// key cap would: Shift+1 is still the key "1". The character that the key makes is
// looked up by each screen separately.
#include "platform/screen/keysym_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace screen {

namespace {

// The virtual keys beyond those that winsys.h names.
constexpr WORD kVkClear = 0x0C;
constexpr WORD kVkPause = 0x13;
constexpr WORD kVkCapital = 0x14;
constexpr WORD kVkPrior = 0x21;
constexpr WORD kVkNext = 0x22;
constexpr WORD kVkEnd = 0x23;
constexpr WORD kVkHome = 0x24;
constexpr WORD kVkSnapshot = 0x2C;
constexpr WORD kVkInsert = 0x2D;
constexpr WORD kVkDelete = 0x2E;
// The base for the keypad digits: adding 0 to 9 gives 0x60 to 0x69, just below kVkMultiply.
constexpr WORD kVkNumpad0 = 0x60;
constexpr WORD kVkMultiply = 0x6A;
constexpr WORD kVkAdd = 0x6B;
constexpr WORD kVkSubtract = 0x6D;
constexpr WORD kVkDecimal = 0x6E;
constexpr WORD kVkDivide = 0x6F;
// The base for F1 to F24: adding 0 to 23 gives 0x70 to 0x87, which stays below kVkNumLock.
constexpr WORD kVkF1 = 0x70;
constexpr WORD kVkNumLock = 0x90;
constexpr WORD kVkScroll = 0x91;

// One row of the table. Several keysyms may share a `vk`, but of two rows with the same keysym
// only the first would be found.
struct KeyName {
  unsigned long keysym;
  WORD vk;
};

// The keys that VirtualKeyForKeysym cannot work out by arithmetic. Left and right modifiers share
// one virtual key, and so do the main and keypad forms of Return and the navigation keys, so the
// result does not tell them apart. Keypad digits and operators do keep keys of their own:
// XKB_KEY_KP_Home gives kVkHome, but XKB_KEY_KP_7 gives 0x67.
constexpr KeyName kKeys[] = {
    {XKB_KEY_BackSpace, VK_BACK},
    {XKB_KEY_Tab, VK_TAB},
    {XKB_KEY_ISO_Left_Tab, VK_TAB},
    {XKB_KEY_Return, VK_RETURN},
    {XKB_KEY_KP_Enter, VK_RETURN},
    {XKB_KEY_Escape, VK_ESCAPE},
    {XKB_KEY_space, VK_SPACE},
    {XKB_KEY_KP_Space, VK_SPACE},
    {XKB_KEY_Shift_L, VK_SHIFT},
    {XKB_KEY_Shift_R, VK_SHIFT},
    {XKB_KEY_Control_L, VK_CONTROL},
    {XKB_KEY_Control_R, VK_CONTROL},
    {XKB_KEY_Alt_L, VK_MENU},
    {XKB_KEY_Alt_R, VK_MENU},
    {XKB_KEY_Meta_L, VK_MENU},
    {XKB_KEY_Meta_R, VK_MENU},
    {XKB_KEY_Left, VK_LEFT},
    {XKB_KEY_Up, VK_UP},
    {XKB_KEY_Right, VK_RIGHT},
    {XKB_KEY_Down, VK_DOWN},
    {XKB_KEY_KP_Left, VK_LEFT},
    {XKB_KEY_KP_Up, VK_UP},
    {XKB_KEY_KP_Right, VK_RIGHT},
    {XKB_KEY_KP_Down, VK_DOWN},
    {XKB_KEY_Prior, kVkPrior},
    {XKB_KEY_Next, kVkNext},
    {XKB_KEY_End, kVkEnd},
    {XKB_KEY_Home, kVkHome},
    {XKB_KEY_KP_Prior, kVkPrior},
    {XKB_KEY_KP_Next, kVkNext},
    {XKB_KEY_KP_End, kVkEnd},
    {XKB_KEY_KP_Home, kVkHome},
    {XKB_KEY_Insert, kVkInsert},
    {XKB_KEY_Delete, kVkDelete},
    {XKB_KEY_KP_Insert, kVkInsert},
    {XKB_KEY_KP_Delete, kVkDelete},
    {XKB_KEY_Clear, kVkClear},
    {XKB_KEY_KP_Begin, kVkClear},
    {XKB_KEY_Pause, kVkPause},
    {XKB_KEY_Caps_Lock, kVkCapital},
    {XKB_KEY_Print, kVkSnapshot},
    {XKB_KEY_Num_Lock, kVkNumLock},
    {XKB_KEY_Scroll_Lock, kVkScroll},
    {XKB_KEY_KP_Multiply, kVkMultiply},
    {XKB_KEY_KP_Add, kVkAdd},
    {XKB_KEY_KP_Subtract, kVkSubtract},
    {XKB_KEY_KP_Decimal, kVkDecimal},
    {XKB_KEY_KP_Divide, kVkDivide},
    // The keys of punctuation, by their US key caps.
    {XKB_KEY_semicolon, 0xBA},
    {XKB_KEY_equal, 0xBB},
    {XKB_KEY_comma, 0xBC},
    {XKB_KEY_minus, 0xBD},
    {XKB_KEY_period, 0xBE},
    {XKB_KEY_slash, 0xBF},
    {XKB_KEY_grave, 0xC0},
    {XKB_KEY_bracketleft, 0xDB},
    {XKB_KEY_backslash, 0xDC},
    {XKB_KEY_bracketright, 0xDD},
    {XKB_KEY_apostrophe, 0xDE},
};

}  // namespace

// Tries the runs of consecutive keysyms first, then the table. No keysym is in both, so the order
// does not affect the result; a new table row inside one of the runs would never be reached.
WORD VirtualKeyForKeysym(unsigned long keysym) {
  // Small letters take the code of their capital: XKB_KEY_q is 16 past XKB_KEY_a, which gives 'A'
  // + 16, or 'Q'.
  if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z) return static_cast<WORD>('A' + (keysym - XKB_KEY_a));
  // Keysyms of ASCII letters and digits equal their character codes, and so do these virtual keys,
  // so the value passes through unchanged here and for the digits below.
  if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z) return static_cast<WORD>(keysym);
  if (keysym >= XKB_KEY_0 && keysym <= XKB_KEY_9) return static_cast<WORD>(keysym);
  if (keysym >= XKB_KEY_KP_0 && keysym <= XKB_KEY_KP_9) return static_cast<WORD>(kVkNumpad0 + (keysym - XKB_KEY_KP_0));
  // XKB_KEY_F5 is 4 past XKB_KEY_F1 and gives 0x74.
  if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F24) return static_cast<WORD>(kVkF1 + (keysym - XKB_KEY_F1));
  for (const KeyName& k : kKeys)
    if (k.keysym == keysym) return k.vk;
  // No row has a `vk` of 0, so 0 can only mean that the keysym is unknown.
  return 0;
}

}  // namespace screen
