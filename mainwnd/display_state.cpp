#include "mainwnd/display_state.h"

#include "resources/ids.h"

// Zero but for the two choices: pixels, black on white.
DisplayState displayState = {IDM_PIXELS, IDM_BLACK_ON_WHITE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
