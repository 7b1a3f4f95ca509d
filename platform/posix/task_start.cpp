// The task start-up: choose where the windows are shown, run WinMain, say how it ended.
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/kernel.h"
#include "platform/posix/frontend/frontend.h"
#include "platform/task.h"

int main() {
    using namespace win::frontend;
    FrontEnd* frontEnd = nullptr;
    const char* ui = getenv("TARVEL_SFX_UI");
    if (ui != nullptr && strcmp(ui, "script") == 0) {
        frontEnd = OpenScriptFrontEnd();
    } else if ((ui == nullptr || strcmp(ui, "x11") == 0) && getenv("DISPLAY") != nullptr &&
               (frontEnd = OpenX11FrontEnd()) != nullptr) {
    } else if (isatty(0) && isatty(1)) {
        frontEnd = OpenTerminalFrontEnd();
    }
    if (frontEnd == nullptr) {
        ReportNoFrontEnd();
        return 0;
    }
    Install(frontEnd);
    char noCommandLine[] = "";
    int code = WinMain(win::kProgramInstance, 0, noCommandLine, win::SW_SHOWNORMAL);
    frontEnd->Finish(code);
    return code;
}
