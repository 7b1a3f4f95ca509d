#include "platform/posix/frontend/frontend.h"
