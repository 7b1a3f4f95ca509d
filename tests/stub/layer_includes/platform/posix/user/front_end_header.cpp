// The window system shows its windows through the front-end interface, never a front end's own.
#include "platform/frontend/frontend.h"
#include "platform/posix/frontend/terminal_frontend.h"
