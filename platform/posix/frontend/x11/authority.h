// The authority file: the MIT-MAGIC-COOKIE-1 that lets the program in to its display.
#pragma once

#include <cstdint>

#include "platform/posix/frontend/x11/display_address.h"

namespace win::frontend::x11 {

struct Cookie {
    uint8_t data[64];
    int length; // 0: no cookie found (the server may still let the program in)
};

constexpr char kCookieName[] = "MIT-MAGIC-COOKIE-1";

// Finds the cookie for a connection to address in the authority file at path (XAUTHORITY, else
// ~/.Xauthority), as the X libraries would choose it: an entry of this machine (by its host name,
// hostname) for a local socket or a loopback address, an entry of the address for another host,
// or a wildcard entry; its display number must be the address's. The first match counts.
Cookie FindCookie(const char* path, const DisplayAddress& address, const char* hostname);

} // namespace win::frontend::x11
