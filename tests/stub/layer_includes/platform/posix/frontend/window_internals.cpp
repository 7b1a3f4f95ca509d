// A front end asks the window system only what its header offers, not its own records.
#include "platform/posix/user/window.h"
