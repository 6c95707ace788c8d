// The accessibility bridge (tavrinel-access.so, platform/access/), started once the
// program's first frame is shown and only where there is a session bus to watch for an
// assistive technology on, or an accessibility bus named (AT_SPI_BUS_ADDRESS, the X
// root's AT_SPI_BUS); until then, and without either, nothing of it is loaded.
#ifndef TAVRINEL_PROGRAMS_ACCESS_START_H
#define TAVRINEL_PROGRAMS_ACCESS_START_H

namespace tavrinel {

// `globalCoordinates`: the screen's positions mean something to other programs (X11).
void StartAccessAfterFirstFrame(bool globalCoordinates);

}  // namespace tavrinel

#endif
