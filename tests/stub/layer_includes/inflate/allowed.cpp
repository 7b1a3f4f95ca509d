// Includes only what the core may: its own headers, the platform API and the C++ library.
#include <cstdint>
#include <cstring>

#include "inflate/allowed.h"
#include "platform/kernel.h"
