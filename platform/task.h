// The program's entry point, called by the platform's task start-up. Its result is the exit code.
#pragma once

#include "platform/win_types.h"

int WinMain(win::HINSTANCE instance, win::HINSTANCE previousInstance, char* commandLine,
            int showCommand);
