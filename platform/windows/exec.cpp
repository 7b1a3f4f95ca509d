// WinExec over CreateProcess. The command line goes to the program as it stands: on Windows
// each program splits its own command line.
#include "platform/kernel.h"
#include "platform/posix/frontend/frontend.h"
#include "platform/windows/native/native.h"

namespace win {

namespace {

// Windows 3.x returned an instance handle; any value of 32 or more means started.
constexpr UINT kStarted = 33;

} // namespace

UINT WinExec(const char* commandLine, UINT show) {
    frontend::FrontEnd* script = frontend::Installed();
    if (script != nullptr) script->BeforeExec(commandLine);
    native::Handle process = nullptr;
    UINT result = static_cast<UINT>(native::StartProgram(commandLine, show, &process));
    if (result == 0) {
        native::ReleaseProgram(process);
        result = kStarted;
    }
    if (script != nullptr) script->AfterExec(commandLine, result);
    return result;
}

// Started programs are left to themselves here, as they are on Windows 3.x: nothing to wait for,
// and a run that started its command counts as completed.
int WaitForProgram(HINSTANCE) {
    return 0;
}

} // namespace win
