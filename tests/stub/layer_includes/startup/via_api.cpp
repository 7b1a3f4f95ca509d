#include "platform/api_with_os_header.h"
