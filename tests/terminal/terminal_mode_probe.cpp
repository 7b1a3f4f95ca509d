// Takes the terminal as the front end does, says so, then leaves the way its argument names:
// "exit" (a normal end), "wait" (until a signal comes), "crash" (the signal of a fault), "suspend"
// (stops itself, then ends normally once continued). Writes its process id to "entered" once the
// mode is on.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/posix/frontend/terminal_mode.h"

int main(int argc, char** argv) {
    const char* how = argc > 1 ? argv[1] : "exit";
    if (!win::terminal::EnterTerminalMode()) return 3;
    const char ready[] = "\x1b[HPROBE READY";
    win::terminal::WriteTerminal(ready, sizeof ready - 1);
    // Its process id in "entered" in the working folder: the mode is on, signals may come.
    if (FILE* entered = fopen("entered.part", "w")) {
        fprintf(entered, "%d\n", static_cast<int>(getpid()));
        fclose(entered);
        rename("entered.part", "entered");
    }
    if (strcmp(how, "wait") == 0) {
        for (;;)
            pause();
    }
    if (strcmp(how, "crash") == 0) {
        // The signal a fault raises, sent directly: a sanitizer build would catch a real fault
        // before the signal is delivered.
        raise(SIGSEGV);
    }
    if (strcmp(how, "suspend") == 0) {
        raise(SIGTSTP);
        const char back[] = "\x1b[HPROBE BACK ";
        win::terminal::WriteTerminal(back, sizeof back - 1);
        sleep(1);
    }
    return 0;
}
