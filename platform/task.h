// The program's entry point, called by the platform's task start-up. Its result is the exit code.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

int WinMain(win::HINSTANCE instance, win::HINSTANCE previousInstance, char* commandLine,
            int showCommand);

namespace win {

// Not a Windows 3.x notion: what the program was started to do. Without arguments it shows the
// dialog, as it always has; its command line may ask instead for a listing or a test of the
// archive, which WinMain does in the dialog's place. (An unzip from the command line is the
// dialog's own Unzip, which the command line front end presses.)
enum class Work : uint8_t { kDialog, kList, kTest };
Work RequestedWork();

} // namespace win

// Not a Windows notion either: whether the builder has made the program a self-extracting file
// (its header record filled in). The program as built carries no archive at all.
bool IsSelfExtractingFile();
// What the program as built says of itself instead, after "tarvel-sfx: " on standard error.
constexpr const char* kNotSelfExtracting =
    "this is the program that tarvel-sfx-make puts in front of "
    "an archive; see tarvel-sfx-make --help";
