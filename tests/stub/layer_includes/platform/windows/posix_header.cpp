// The Windows platform shares code with POSIX only through platform/common.
#include "platform/posix/dos_errors.h"
