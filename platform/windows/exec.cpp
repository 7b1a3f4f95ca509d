// WinExec over CreateProcess, and waiting for what it started. The command line goes to the
// program as it stands: on Windows each program splits its own command line.
#include "platform/frontend/frontend.h"
#include "platform/kernel.h"
#include "platform/windows/native/native.h"

namespace win {

namespace {

// Windows 3.x returned an instance handle of 32 or more; here it names the started process's slot,
// from kFirstInstance on. A program that is never waited for keeps its slot until the end.
constexpr UINT kFirstInstance = 33;
constexpr int kSlots = 8;
constexpr UINT kOutOfMemory = 0;
constexpr int kNoSuchProgram = 2;

native::Handle started[kSlots];

} // namespace

UINT WinExec(const char* commandLine, UINT show) {
    frontend::FrontEnd* script = frontend::Installed();
    if (script != nullptr) script->BeforeExec(commandLine);
    int slot = 0;
    while (slot < kSlots && started[slot] != nullptr)
        ++slot;
    UINT result = kOutOfMemory;
    native::Handle process = nullptr;
    if (slot < kSlots)
        result = static_cast<UINT>(native::StartProgram(commandLine, show, &process));
    if (slot < kSlots && result == 0) {
        started[slot] = process;
        result = kFirstInstance + static_cast<UINT>(slot);
    }
    if (script != nullptr) script->AfterExec(commandLine, result);
    return result;
}

int WaitForProgram(HINSTANCE instance) {
    int slot = static_cast<int>(instance) - static_cast<int>(kFirstInstance);
    if (slot < 0 || slot >= kSlots || started[slot] == nullptr) return kNoSuchProgram;
    int status = static_cast<int>(native::WaitForProgram(started[slot]));
    native::ReleaseProgram(started[slot]);
    started[slot] = nullptr;
    return status;
}

} // namespace win
