// ids.h: Tavrinel's identifiers, shared by the program's code and its resource script.
//
// One number space serves string ids, menu commands, dialog controls and the values
// stored for the user's choices; several numbers play more than one of these roles at
// once, and this header is their single home. It holds plain #define lines only, so
// that the resource compiler reads it as well as the C++ compiler.
//
// Rules the code relies on:
// - 105, 106 and 107 each name one unit three times over: the string id of its
//   lower-case name, the control id of its radio button in the Units dialog, and the
//   value held in currentUnits and pendingUnits. They are consecutive and in this
//   order, since the Units dialog marks and accepts them as the range 105 to 107.
// - 108 and 109 are at once the colour commands, the menu items that carry the check
//   mark and the values of currentColors; consecutive, accepted as a range.
// - 108 to 111 have no string: the string table is empty at those numbers.
// - The four static controls of the About dialog all have the control id -1, which no
//   code addresses; it has no name.
#ifndef TAVRINEL_RESOURCES_IDS_H
#define TAVRINEL_RESOURCES_IDS_H

// The window system's own command numbers (the same definitions as in winsys.h).
#define IDOK 1                  // "Ok" in both dialogs
#define IDCANCEL 2              // "Cancel" in the Units dialog

// Strings
#define IDS_APP_NAME 101        // "Tavrinel": class name, menu name and icon name
#define IDS_ABOUT_ITEM 102      // "About...": the item appended to the system menu
#define IDS_TITLE 103           // "Tavrinel is the Window?": the main window's title
#define IDS_FORMAT 104          // "%.3G %s by %.3G %s": the measurement line

// Units: string id, radio-button id and stored choice at once
#define IDM_PIXELS 105          // "pixels" / "Pixels"
#define IDM_MILLIMETERS 106     // "millimeters" / "Millimeters"
#define IDM_INCHES 107          // "inches" / "Inches"

// Colours: menu command, checked item and stored choice at once
#define IDM_BLACK_ON_WHITE 108  // "Black on White"
#define IDM_WHITE_ON_BLACK 109  // "White on Black"

// Commands
#define IDM_ABOUT 110           // "About..." on the system menu
#define IDM_UNITS 111           // "Units" on the menu bar
#define IDM_SEPARATOR 999       // the separator appended to the system menu before "About..."

#endif
