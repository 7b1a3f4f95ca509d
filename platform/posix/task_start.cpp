// The task start-up: choose where the windows are shown, run WinMain, say how it ended. A program
// started with arguments is the command line's; without, it shows its dialog where it can.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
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

// One line on standard error: "tarvel-sfx: " and the pieces. Nothing is left to tell when
// standard error cannot be written.
void Say(const char* first, const char* second = "", const char* third = "",
         const char* fourth = "") {
    for (const char* piece : {"tarvel-sfx: ", first, second, third, fourth, "\n"})
        [[maybe_unused]] ssize_t written = write(STDERR_FILENO, piece, strlen(piece));
}

bool IsSet(const char* value) {
    return value != nullptr && *value != '\0';
}

// The front end that TARVEL_SFX_UI forces, else the first that applies and opens. Without one,
// says why: a name that none has, or where the dialog could not be shown, naming the display
// where one was tried.
FrontEnd* ChooseFrontEnd() {
    const char* forced = getenv("TARVEL_SFX_UI");
    bool known = !IsSet(forced);
    for (const FrontEndChoice& choice : kFrontEnds) {
        if (IsSet(forced) ? strcmp(choice.name, forced) != 0 : !choice.applies()) continue;
        known = true;
        if (FrontEnd* opened = choice.open()) return opened;
    }
    const char* advice =
        "; --unzip-to DIR unzips without it, and any unzip tool can open this file";
    if (!known)
        Say("TARVEL_SFX_UI=", forced, " names no front end (x11, terminal, script)");
    else if (HasDisplay() && (!IsSet(forced) || strcmp(forced, "x11") == 0))
        Say("the display ", getenv("DISPLAY"), " (DISPLAY) cannot be reached", advice);
    else
        Say("no display or terminal to show the dialog on", advice);
    return nullptr;
}

// The front end lives as long as the program, whichever way it ends.
FrontEnd* frontEnd;

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        int status;
        frontEnd = win::frontend::OpenCommandLineFrontEnd(argv[0], argc - 1, argv + 1, &status);
        if (frontEnd == nullptr) return status;
    }
    // The program as built, before the builder made a self-extracting file of it, has no archive
    // to show: it says what it is rather than that it is damaged.
    if (!IsSelfExtractingFile()) {
        Say(kNotSelfExtracting);
        return kExitFailed;
    }
    if (frontEnd == nullptr && (frontEnd = ChooseFrontEnd()) == nullptr) return kExitFailed;
    win::frontend::Install(frontEnd);
    char noCommandLine[] = "";
    int code =
        frontEnd->ExitStatus(WinMain(win::kProgramInstance, 0, noCommandLine, win::SW_SHOWNORMAL));
    frontEnd->Finish(code);
    return code;
}
