#include "../platform/posix/posix_path.h"
