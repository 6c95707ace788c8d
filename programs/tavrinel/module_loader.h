// The modules the program loads (platform/module_door.h): tavrinel-wayland.so, the
// Wayland screen.
#ifndef TAVRINEL_PROGRAMS_MODULE_LOADER_H
#define TAVRINEL_PROGRAMS_MODULE_LOADER_H

#include <string>

#include "platform/module_door.h"

namespace tavrinel {

// Loads the module of this file name (`what` it is, for the messages: "the Wayland
// screen") from where this program's build or installation
// put it (found from the program's own file, never from the working directory or a
// search path the environment sets), hands it the window system's table and answers
// with its description. Null, with `error` one line to show, where it cannot be loaded
// or is refused: made for another version of the door, or needing a longer table than
// this program gives. A module taken is never unloaded.
const ModuleDescription* LoadModule(const char* fileName, const char* what, std::string& error);

}  // namespace tavrinel

#endif
