// X keysyms to our virtual keys.
//
// The key's own symbol at level 0 (unshifted) decides the virtual key, as a keyboard's
// key cap would: Shift+1 is still the key "1". The character that the key makes comes
// from XLookupString separately.
#include "platform/screen/x11/x11_screen.h"

#include <X11/keysym.h>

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
// Base for the keypad digits: VirtualKeyForKeysym adds the digit, so XK_KP_7 gives 0x67 and
// XK_KP_9 gives 0x69, just below kVkMultiply.
constexpr WORD kVkNumpad0 = 0x60;
constexpr WORD kVkMultiply = 0x6A;
constexpr WORD kVkAdd = 0x6B;
constexpr WORD kVkSubtract = 0x6D;
constexpr WORD kVkDecimal = 0x6E;
constexpr WORD kVkDivide = 0x6F;
// Base for the function keys, which run on without a gap: XK_F24 gives 0x70 + 23 = 0x87.
constexpr WORD kVkF1 = 0x70;
constexpr WORD kVkNumLock = 0x90;
constexpr WORD kVkScroll = 0x91;

struct KeyName {
  unsigned long keysym;
  WORD vk;
};

// Keysyms that no range in VirtualKeyForKeysym covers. Several may share one virtual key: left and
// right Shift both become VK_SHIFT, so the side is lost here. The first match wins, so a second
// entry for the same keysym would have no effect.
constexpr KeyName kKeys[] = {
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},
    {XK_KP_Space, VK_SPACE},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU},
    {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},
    {XK_KP_Left, VK_LEFT},
    {XK_KP_Up, VK_UP},
    {XK_KP_Right, VK_RIGHT},
    {XK_KP_Down, VK_DOWN},
    {XK_Prior, kVkPrior},
    {XK_Next, kVkNext},
    {XK_End, kVkEnd},
    {XK_Home, kVkHome},
    {XK_KP_Prior, kVkPrior},
    {XK_KP_Next, kVkNext},
    {XK_KP_End, kVkEnd},
    {XK_KP_Home, kVkHome},
    {XK_Insert, kVkInsert},
    {XK_Delete, kVkDelete},
    {XK_KP_Insert, kVkInsert},
    {XK_KP_Delete, kVkDelete},
    {XK_Clear, kVkClear},
    {XK_KP_Begin, kVkClear},
    {XK_Pause, kVkPause},
    {XK_Caps_Lock, kVkCapital},
    {XK_Print, kVkSnapshot},
    {XK_Num_Lock, kVkNumLock},
    {XK_Scroll_Lock, kVkScroll},
    {XK_KP_Multiply, kVkMultiply},
    {XK_KP_Add, kVkAdd},
    {XK_KP_Subtract, kVkSubtract},
    {XK_KP_Decimal, kVkDecimal},
    {XK_KP_Divide, kVkDivide},
    // The keys of punctuation, by their US key caps.
    {XK_semicolon, 0xBA},
    {XK_equal, 0xBB},
    {XK_comma, 0xBC},
    {XK_minus, 0xBD},
    {XK_period, 0xBE},
    {XK_slash, 0xBF},
    {XK_grave, 0xC0},
    {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD},
    {XK_apostrophe, 0xDE},
};

}  // namespace

// Contiguous runs are computed from their first member; whatever is left is looked up in kKeys by
// a linear scan.
WORD VirtualKeyForKeysym(unsigned long keysym) {
  // Lower case folds to the capital's code, which is the letter's virtual key: XK_c gives 'A' + 2,
  // the same as XK_C.
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<WORD>('A' + (keysym - XK_a));
  // Latin capitals and digits have keysyms equal to their ASCII codes, and the virtual keys use
  // those codes too, so they pass through unchanged.
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<WORD>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<WORD>(keysym);
  // Only the digit keysyms land here; the same keys reported as XK_KP_Left or XK_KP_Home get their
  // navigation keys from the table.
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<WORD>(kVkNumpad0 + (keysym - XK_KP_0));
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<WORD>(kVkF1 + (keysym - XK_F1));
  for (const KeyName& k : kKeys)
    if (k.keysym == keysym) return k.vk;
  // Zero means that the keysym has no virtual key here, as with XK_eacute.
  return 0;
}

}  // namespace screen
