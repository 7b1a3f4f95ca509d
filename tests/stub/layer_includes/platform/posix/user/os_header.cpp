// The window system calls nothing of the operating system.
#include <cstring>
#include <poll.h>
