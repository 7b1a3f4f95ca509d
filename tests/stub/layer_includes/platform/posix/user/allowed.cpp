// Includes only what the window system may: its own headers, the platform API, the shared
// platform code, the front-end interface and the C++ library.
#include <cstring>

#include "platform/common/utf8.h"
#include "platform/frontend/frontend.h"
#include "platform/posix/user/window.h"
#include "platform/user.h"
