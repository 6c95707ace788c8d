// How messages_fuzz reads its input: a run of operations, each an opcode byte and the
// bytes it takes, read as libFuzzer's FuzzedDataProvider reads integers (from the end
// of the input backwards, high byte first). write_seeds.cpp writes inputs this way.
#ifndef TAVRINEL_FUZZ_MESSAGES_OPS_H
#define TAVRINEL_FUZZ_MESSAGES_OPS_H

#include <cstdint>

namespace fuzzops {

enum Op : uint8_t {
  kPostMain,       // message (u8 choice, u16), wParam (u8 choice, u16), lParam u32
  kPostDialog,     // the same, to the topmost dialog (the main window when none is)
  kSize,           // client width u16, height u16 (each taken modulo 32768)
  kKey,            // u8: an entry of the key table
  kMenuBar,        // u8: a menu-bar item of the main window, clicked
  kPopupItem,      // u8: an item name, clicked in the open pop-up menu
  kDialogControl,  // u8: a control of the topmost dialog, clicked
  kClick,          // x u16, y u16 (modulo the screen and a margin), flags u8 (1 double, 2 right)
  kDrag,           // x1, y1, x2, y2 u16, steps u8
  kFrameDrag,      // u8 part of the main window's frame, dx u16, dy u16 (each -700 to 700)
  kSystemBox,      // flags u8 (1 double)
  kWait,           // u16 milliseconds
  kOpCount,
};

// A choice byte below this picks from a table of meaningful values; from it on, the
// u16 that follows is taken as it is.
constexpr uint8_t kFromTable = 128;

}  // namespace fuzzops

#endif
