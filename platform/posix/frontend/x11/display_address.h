// Where an X display is: the DISPLAY variable read, and a socket connected to it.
#pragma once

#include <cstdint>

namespace win::frontend::x11 {

struct DisplayAddress {
    bool tcp;             // a TCP port on host; otherwise a local socket
    char host[64];        // tcp: "localhost" or a dotted IPv4 address
    char socketPath[108]; // local: the socket DISPLAY names, empty for the standard one
    int display;          // the display number
    char number[8];       // the same as DISPLAY spells it
    int screen;           // the screen number
};

// Reads a display name: "[host]:display[.screen]", where no host or "unix" means the local socket
// /tmp/.X11-unix/Xdisplay, "host" a TCP port 6000 + display (as SSH's forwarding gives with
// "localhost:10.0"), and a name that starts with '/' a socket path before its last ':'.
// Host names other than localhost are not looked up, and IPv6 is not spoken: the host is
// localhost or a numeric IPv4 address. Returns false for a name of another form.
bool ParseDisplay(const char* name, DisplayAddress* address);

// Reads a dotted IPv4 address into its four bytes, by inet_pton's rules: four decimal numbers of
// 0 to 255, without leading zeros. Returns false for anything else.
bool ParseIpv4(const char* text, uint8_t address[4]);

// Connects to the display, each local socket tried in turn (the abstract one first, where Linux
// servers listen too, then the file). Gives up on TCP after a few seconds, so that an unreachable
// host falls back to the terminal soon. Returns a close-on-exec socket, or -1.
int ConnectDisplay(const DisplayAddress& address);

} // namespace win::frontend::x11
