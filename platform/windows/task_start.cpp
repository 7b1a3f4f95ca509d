// The task start-up on Windows: the script interface when the environment asks for it, then
// WinMain, whose result is the exit code.
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

#include "platform/kernel.h"
#include "platform/posix/frontend/frontend.h"
#include "platform/task.h"

int main() {
    using namespace win::frontend;
    // Files keep their bytes as written: the transcript's lines end with a line feed alone, as
    // on POSIX.
    _fmode = _O_BINARY;
    FrontEnd* script = nullptr;
    const char* ui = getenv("TARVEL_SFX_UI");
    if (ui != nullptr && strcmp(ui, "script") == 0) {
        script = OpenScriptFrontEnd();
        Install(script);
    }
    char noCommandLine[] = "";
    int code = WinMain(win::kProgramInstance, 0, noCommandLine, win::SW_SHOWNORMAL);
    if (script != nullptr) script->Finish(code);
    return code;
}
