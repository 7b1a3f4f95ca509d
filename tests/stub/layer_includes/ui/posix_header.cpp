#include "platform/frontend/frontend.h"
