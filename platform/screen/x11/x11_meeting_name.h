// x11_meeting_name.h: one name for an X server however its display is spelt.
//
// Copies of the program on one X server meet in one place (kernel/rendezvous.h), so
// they need one name for it. A display name is [protocol/]host:display[.screen], read
// as Xlib reads it; the name given here keeps only what tells servers apart:
//   - the host, with every name of this machine ("", "unix", "localhost", the host's
//     own name, "127.0.0.1", a unix or local protocol) as the one local host;
//   - the display number, as a number (":0143" is display 143);
//   - not the screen: the screens of one server share its copies.
// "x11:143" for a local display; "x11:host:143" for another host. A name that is not of
// that form is kept as it is, after "x11?", since no two spellings of it are known to
// meet.
#ifndef TAVRINEL_PLATFORM_SCREEN_X11_X11_MEETING_NAME_H
#define TAVRINEL_PLATFORM_SCREEN_X11_X11_MEETING_NAME_H

#include <string>

namespace screen {

std::string X11MeetingName(const std::string& display);

}  // namespace screen

#endif
