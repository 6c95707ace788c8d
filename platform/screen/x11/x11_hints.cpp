#include "platform/screen/x11/x11_hints.h"

#include <algorithm>

namespace screen {

int XSize(int v) { return std::clamp(v, 1, 32767); }

gdi::Rect AsX(const gdi::Rect& r) { return {r.left, r.top, r.left + XSize(r.width()), r.top + XSize(r.height())}; }

NormalHints NormalHintsFor(const TopLevel& t) {
  // Placed where the window system puts it (a place of the program's own choosing when
  // it was the default, which the manager may better); a dialog keeps its size, an
  // overlapped window no smaller than our own frame lets it be dragged.
  NormalHints h;
  h.rect = AsX(t.rect);
  h.userPlaced = !t.defaultPlaced;
  if (t.kind == WindowKind::Dialog) {
    h.fixedSize = true;
    h.minWidth = h.rect.width();
    h.minHeight = h.rect.height();
  } else {
    h.minWidth = t.minTrackWidth;
    h.minHeight = t.minTrackHeight;
  }
  return h;
}

MotifHints MotifHintsFor(const TopLevel& t) {
  constexpr long kFunctions = 1L << 0, kDecorations = 1L << 1;
  constexpr long kResize = 1L << 1, kMove = 1L << 2, kMinimize = 1L << 3, kMaximize = 1L << 4, kClose = 1L << 5;
  MotifHints h;
  h.flags = kFunctions | kDecorations;
  h.functions = kMove | kClose;
  if (t.sizable && t.kind == WindowKind::Normal) h.functions |= kResize;
  if (t.minimizeBox) h.functions |= kMinimize;
  if (t.maximizeBox) h.functions |= kMaximize;
  return h;
}

NetWmStates NetWmStatesFor(WindowKind kind, bool modal) {
  NetWmStates s;
  s.modal = modal;
  s.skipTaskbar = s.skipPager = kind == WindowKind::Dialog;
  return s;
}

std::string NameFor(const TopLevel& t, const std::string& ownerTitle) {
  if (!t.title.empty() || t.kind != WindowKind::Dialog || ownerTitle.empty()) return t.title;
  return ownerTitle + " (dialog)";
}

long MoveResizeDirection(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::TopLeft:
      return 0;
    case ResizeEdge::Top:
      return 1;
    case ResizeEdge::TopRight:
      return 2;
    case ResizeEdge::Right:
      return 3;
    case ResizeEdge::BottomRight:
      return 4;
    case ResizeEdge::Bottom:
      return 5;
    case ResizeEdge::BottomLeft:
      return 6;
    case ResizeEdge::Left:
      return 7;
  }
  return kMoveResizeMove;
}

}  // namespace screen
