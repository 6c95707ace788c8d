// Painting the main window: the whole client area in the scheme's background, and the
// measurement line across its top.
#include "mainwnd/display_state.h"
#include "mainwnd/mainwnd.h"
#include "measure/convert.h"
#include "measure/format.h"
#include "resources/ids.h"

// The conversion names the units by the same numbers as the resources.
static_assert(IDM_PIXELS == UNIT_PIXELS && IDM_MILLIMETERS == UNIT_MILLIMETERS && IDM_INCHES == UNIT_INCHES);

void PaintMainWindow(HWND hwnd) {
  UnitSize size;
  PAINTSTRUCT paint;
  char format[20];
  char unitName[20];
  char line[60];
  RECT textRect;
  int count;

  // Converted before BeginPaint, from the state as it is now.
  size = ConvertClientSize(displayState);

  BeginPaint(hwnd, &paint);

  PatBlt(paint.hdc, 0, 0, displayState.clientWidth, displayState.clientHeight,
         displayState.currentColors == IDM_WHITE_ON_BLACK ? BLACKNESS : WHITENESS);
  if (displayState.currentColors == IDM_WHITE_ON_BLACK) {
    SetTextColor(paint.hdc, 0x00FFFFFF);
    SetBkColor(paint.hdc, 0x00000000);
  }

  LoadString(displayState.appInstance, IDS_FORMAT, format, 20);
  LoadString(displayState.appInstance, displayState.currentUnits, unitName, 20);

  // The client area less one average character width at each side and one character
  // height at top and bottom; 16-bit arithmetic that wraps.
  textRect.left = displayState.charAveWidth;
  textRect.top = displayState.charHeight;
  textRect.right = static_cast<SHORT>(displayState.clientWidth - displayState.charAveWidth);
  textRect.bottom = static_cast<SHORT>(displayState.clientHeight - displayState.charHeight);

  count = FormatPrint(line, sizeof line, format, static_cast<double>(size.width), unitName,
                      static_cast<double>(size.height), unitName);
  DrawText(paint.hdc, line, static_cast<SHORT>(count), &textRect, DT_CENTER | DT_WORDBREAK);

  EndPaint(hwnd, &paint);
}
