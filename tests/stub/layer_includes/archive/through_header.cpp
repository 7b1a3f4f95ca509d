// The OS header is reached through one of the core's own headers.
#include "archive/through_header.h"
