// DisplayState: the one program-wide record of an instance.
//
// Only fixed-width integers, so that the measurement code can read it without
// including any window-system header. Every field is 16 bits wide but the two
// procedure instances, which are 32-bit far addresses.
#ifndef TAVRINEL_DISPLAY_STATE_H
#define TAVRINEL_DISPLAY_STATE_H

#include <cstdint>

struct DisplayState {
  uint16_t currentUnits;   // IDM_PIXELS, IDM_MILLIMETERS or IDM_INCHES; also the unit's string id
  uint16_t currentColors;  // IDM_BLACK_ON_WHITE or IDM_WHITE_ON_BLACK; also the checked menu item
  uint16_t pendingUnits;   // the unit marked inside the open Units dialog
  int16_t clientWidth;     // client area in pixels, from the last size message
  int16_t clientHeight;
  int16_t deviceHorzRes;   // display size in pixels (HORZRES, VERTRES)
  int16_t deviceVertRes;
  int16_t deviceHorzSize;  // display size in millimetres (HORZSIZE, VERTSIZE)
  int16_t deviceVertSize;
  int16_t charHeight;      // tmHeight of the window's default font
  int16_t charAveWidth;    // tmAveCharWidth of the same font
  uint16_t appInstance;
  uint32_t aboutDialogThunk;  // procedure instance of ABOUTWNDPROC
  uint32_t unitsDialogThunk;  // procedure instance of UNITSWNDPROC
};

// The instance's own record (defined in mainwnd/display_state.cpp).
extern DisplayState displayState;

#endif
