// The task start-up on Windows: the process's entry point itself, so that none of MinGW's start-up
// code (command-line parsing, TLS callbacks, pseudo-relocations, its exception filter) ships in
// the program, which needs none of it. msvcrt.dll sets itself up when it is loaded, before this
// runs. The front end comes first (the command line's, with arguments; the script interface, when
// the environment asks for it), then WinMain, whose result is the exit code; the program as built
// says what it is in WinMain's place.
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/frontend/frontend.h"
#include "platform/kernel.h"
#include "platform/task.h"
#include "platform/user.h"
#include "platform/windows/native/native.h"

// The linker's list of static constructors: a -1, the constructors, a null. The program has none
// today; they still run, as with MinGW's start-up, should one come.
extern "C" void (*__CTOR_LIST__[])(); // NOLINT(bugprone-reserved-identifier): the linker's name

namespace {

void RunStaticConstructors() {
    for (void (**constructor)() = __CTOR_LIST__ + 1; *constructor != nullptr; ++constructor)
        (*constructor)();
}

// The program as built has no archive to show, and says what it is rather than that it is
// damaged: on standard error where it has one (started from a console, or with the stream handed
// over), else in a box (started from Explorer). The exit code.
int SayWhatItIs() {
    if (native::HasStandard(win::STD_ERROR_HANDLE)) {
        native::WriteStandard(win::STD_ERROR_HANDLE, "tarvel-sfx: ");
        native::WriteStandard(win::STD_ERROR_HANDLE, kNotSelfExtracting);
        native::WriteStandard(win::STD_ERROR_HANDLE, "\n");
    } else {
        win::MessageBox(0, kNotSelfExtracting, "Tarvel Self-Extractor",
                        win::MB_OK | win::MB_ICONHAND);
    }
    return 2;
}

} // namespace

// Named as the link options name it (WindowsBuild.cmake); not main, for which the compiler would
// call MinGW's own start-up hook.
extern "C" [[noreturn]] void TaskStart() {
    using namespace win::frontend;
    win::LoadLibrariesFromSystemOnly();
    RunStaticConstructors();
    // With arguments, the command line's; started from Explorer a program has none.
    FrontEnd* frontEnd = nullptr;
    int count;
    char** words = native::CommandWords(&count);
    const char* ui = getenv("TARVEL_SFX_UI");
    if (words != nullptr && count > 1) {
        // The command line's run is the one a console's Ctrl+C can reach.
        native::CatchInterruptions();
        int status;
        frontEnd = OpenCommandLineFrontEnd(words[0], count - 1, words + 1, &status);
        if (frontEnd == nullptr) exit(status);
    } else if (ui != nullptr && strcmp(ui, "script") == 0) {
        frontEnd = OpenScriptFrontEnd();
    }
    Install(frontEnd);
    char noCommandLine[] = "";
    int code = IsSelfExtractingFile()
                   ? WinMain(win::kProgramInstance, 0, noCommandLine, win::SW_SHOWNORMAL)
                   : SayWhatItIs();
    if (frontEnd != nullptr) {
        code = frontEnd->ExitStatus(code);
        frontEnd->Finish(code);
    }
    // The C library's exit flushes and closes its files, then ends the process.
    exit(code);
}
