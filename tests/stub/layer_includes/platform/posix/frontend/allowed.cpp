// Includes only what a POSIX front end may: its own headers, the API, the front-end interface,
// the window system's header and the system's.
#include <unistd.h>

#include "platform/frontend/frontend.h"
#include "platform/posix/frontend/terminal_screen.h"
#include "platform/posix/user/window_system.h"
