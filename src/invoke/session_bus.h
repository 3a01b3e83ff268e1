#pragma once

namespace pelune {

// True when DBUS_SESSION_BUS_ADDRESS is set and one of its addresses accepts a connection (unix
// socket addresses are tried; any other kind of address is taken as reachable). Without this
// check a notification would make the bus library try to start a bus of its own.
bool session_bus_reachable();

}  // namespace pelune
