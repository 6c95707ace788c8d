// The monitors RandR reports (its monitors from 1.5 on, else its CRTCs), the primary
// first; none without RandR 1.2. Asked for in two rounds, the screen's resources and
// monitors first, then each output and CRTC, so that other questions can share each
// round's wait.
#ifndef TAVRINEL_SCREEN_X11_MONITORS_H
#define TAVRINEL_SCREEN_X11_MONITORS_H

#include <memory>
#include <vector>

#include "platform/screen/x11/x11_connection.h"
#include "platform/screen/x11/x11_screen.h"

namespace screen {

// The first round, sent.
std::shared_ptr<MonitorQuery> AskMonitors(Connection& c);
// The first round sent before RandR's version is known, the list of monitors too; once
// it is (the connection's randr and randr15), KeepMonitorsAnswered drops the answers
// that a server of that version cannot give, and the whole query where RandR is too old.
std::shared_ptr<MonitorQuery> AskMonitorsBeforeVersion(Connection& c);
void KeepMonitorsAnswered(Connection& c, std::shared_ptr<MonitorQuery>& q);
// The first round's answers read, the second round sent.
void AskMonitorDetails(Connection& c, MonitorQuery& q);
// The second round's answers read: the monitors.
std::vector<MonitorInfo> TakeMonitors(Connection& c, MonitorQuery& q);

// Where the monitors asked for while connecting are a RandR 1.5 list whose first round
// is read: their places, without waiting for the second round (the millimetres of the
// monitors the server makes up for its outputs come from there). Empty otherwise.
std::vector<gdi::Rect> StartMonitorPlaces(Connection& c);

// All of it at once; the monitors asked for while connecting where nobody has taken
// them yet.
std::vector<MonitorInfo> QueryMonitors(Connection& c);

}  // namespace screen

#endif
