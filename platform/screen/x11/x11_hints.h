// What we tell the window manager about a window, decided without a server: where it
// is and how large it may be, its title as UTF-8, and the direction of a move or
// resize that the manager is asked to carry out.
#ifndef TAVRINEL_SCREEN_X11_HINTS_H
#define TAVRINEL_SCREEN_X11_HINTS_H

#include <string>

#include "platform/screen/screen_backend.h"

namespace screen {

// X windows have at least one pixel each way; a window of ours may be empty.
int XSize(int v);
gdi::Rect AsX(const gdi::Rect& r);

// WM_NORMAL_HINTS: the place and size, and the limits a manager that sizes the window
// keeps to. Menus get none (the manager never sees them).
struct NormalHints {
  gdi::Rect rect;
  // The position and size are ours, not to be chosen again; else only the size is our
  // wish and no position is asked for at all, so that a manager places the window
  // (one that honours a program's position would put every copy at the same place).
  bool userPlaced = true;
  int minWidth = 0, minHeight = 0;
  bool fixedSize = false;  // the minimum is also the maximum
};
NormalHints NormalHintsFor(const TopLevel& window);

// _MOTIF_WM_HINTS: no decorations from the manager (our own frame is drawn inside the
// window), and only the functions that the window's frame offers.
struct MotifHints {
  long flags = 0, functions = 0, decorations = 0, inputMode = 0, status = 0;
};
MotifHints MotifHintsFor(const TopLevel& window);

// _NET_WM_STATE: a dialog belongs to its owner's entry in task bars and pagers, and
// says whether it is modal.
struct NetWmStates {
  bool modal = false, skipTaskbar = false, skipPager = false;
};
NetWmStates NetWmStatesFor(WindowKind kind, bool modal);

// The name task bars show: a dialog without a caption goes by its owner's title marked
// as a dialog's, so that the two can be told apart.
std::string NameFor(const TopLevel& window, const std::string& ownerTitle);

// The _NET_WM_MOVERESIZE direction for a drag of this edge, and for a move.
long MoveResizeDirection(ResizeEdge edge);
constexpr long kMoveResizeMove = 8;

}  // namespace screen

#endif
