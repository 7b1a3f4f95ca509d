// The task start-up: choose where the windows are shown, run WinMain, say how it ended. A program
// started with arguments is the command line's; without, it shows its dialog where it can.
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/frontend/frontend.h"
#include "platform/kernel.h"
#include "platform/task.h"

namespace {

using win::frontend::FrontEnd;

struct FrontEndChoice {
    const char* name;    // TARVEL_SFX_UI=name forces this one
    bool (*applies)();   // whether it is tried when none is forced
    FrontEnd* (*open)(); // 0 when it cannot run here after all
};

bool OnlyWhenForced() {
    return false;
}

bool HasDisplay() {
    const char* display = getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

bool OnTerminal() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

// Tried in this order; the first that applies and opens shows the program.
constexpr FrontEndChoice kFrontEnds[] = {
    {"script", OnlyWhenForced, win::frontend::OpenScriptFrontEnd},
    {"x11", HasDisplay, win::frontend::OpenX11FrontEnd},
    {"terminal", OnTerminal, win::frontend::OpenTerminalFrontEnd},
};

constexpr int kExitFailed = 2;

// The front end that TARVEL_SFX_UI forces, else the first that applies and opens; 0 for none. A
// forced front end that cannot open, or a name that none has, leaves none.
FrontEnd* ChooseFrontEnd() {
    const char* forced = getenv("TARVEL_SFX_UI");
    bool isForced = forced != nullptr && *forced != '\0';
    for (const FrontEndChoice& choice : kFrontEnds) {
        if (isForced ? strcmp(choice.name, forced) != 0 : !choice.applies()) continue;
        if (FrontEnd* frontEnd = choice.open()) return frontEnd;
    }
    return nullptr;
}

void ReportNoFrontEnd() {
    const char line[] = "tarvel-sfx: no display or terminal to show the dialog on; --unzip-to DIR "
                        "unzips without it, and any unzip tool can open this file\n";
    // Nothing is left to tell when standard error cannot be written.
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
}

} // namespace

int main(int argc, char** argv) {
    FrontEnd* frontEnd;
    if (argc > 1) {
        int status;
        frontEnd = win::frontend::OpenCommandLineFrontEnd(argv[0], argc - 1, argv + 1, &status);
        if (frontEnd == nullptr) return status;
    } else if ((frontEnd = ChooseFrontEnd()) == nullptr) {
        ReportNoFrontEnd();
        return kExitFailed;
    }
    win::frontend::Install(frontEnd);
    char noCommandLine[] = "";
    int code =
        frontEnd->ExitStatus(WinMain(win::kProgramInstance, 0, noCommandLine, win::SW_SHOWNORMAL));
    frontEnd->Finish(code);
    return code;
}
