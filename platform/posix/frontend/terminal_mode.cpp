// Terminal mode: raw input, the alternate screen and mouse reports on; everything put back on the
// way out, whichever signal ends the program. The handlers only call async-signal-safe functions
// and then let the signal take its default course, so the exit status still says which signal
// ended the program.
#include "platform/posix/frontend/terminal_mode.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace win::terminal {

namespace {

// Alternate screen, hidden cursor, no autowrap (a wide character at the right edge cannot scroll
// the screen), button press/release reports in SGR form, pasted text marked as such.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?1000h\x1b[?1006h\x1b[?2004h";
// The reverse, in the reverse order; attributes reset first so the shell's prompt is plain.
constexpr char kLeave[] = "\x1b[?2004l\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

struct termios savedSettings;
volatile sig_atomic_t modeOn = 0;
volatile sig_atomic_t redrawRequest = 0;
bool handlersInstalled = false;

// Every signal whose default action ends the program ends it with the terminal given back; these
// are the ones that do not end it (or cannot be caught), each left as it is. SIGXFSZ is caught
// and let go (SetErrorMode), so that a file-size limit fails the write and the program says so.
constexpr int kSignalsLeftAlone[] = {SIGKILL,  SIGSTOP, SIGCHLD, SIGCONT, SIGURG,
                                     SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGXFSZ};

bool LeftAlone(int signalNumber) {
    for (int left : kSignalsLeftAlone)
        if (signalNumber == left) return true;
    return false;
}

bool SwitchOn() {
    struct termios raw = savedSettings;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
    modeOn = 1;
    redrawRequest = 1;
    WriteTerminal(kEnter, sizeof kEnter - 1);
    return true;
}

void OnEndingSignal(int signalNumber) {
    int savedErrno = errno;
    LeaveTerminalMode();
    // SA_RESETHAND has put the default action back and SA_NODEFER leaves the signal unblocked, so
    // raising it again ends the program as the signal would have.
    raise(signalNumber);
    errno = savedErrno;
}

void Catch(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action = {}; // an empty mask
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigaction(signalNumber, &action, nullptr);
}

// Stops with the terminal given back; takes it again once continued.
void OnSuspend(int) {
    int savedErrno = errno;
    bool wasOn = modeOn != 0;
    LeaveTerminalMode();
    raise(SIGTSTP); // the default action, put back by SA_RESETHAND: stops here until SIGCONT
    Catch(SIGTSTP, OnSuspend, SA_RESTART | SA_NODEFER | SA_RESETHAND);
    if (wasOn) SwitchOn();
    errno = savedErrno;
}

void OnResize(int) {
    redrawRequest = 1;
}

void InstallHandlers() {
    if (handlersInstalled) return;
    handlersInstalled = true;
    // The real-time signals included; those the C library keeps for itself refuse a handler.
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        if (LeftAlone(signalNumber)) continue;
        struct sigaction previous;
        // A signal that the caller chose to ignore (nohup) stays ignored.
        if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
            continue;
        }
        Catch(signalNumber, OnEndingSignal, SA_RESETHAND | SA_NODEFER);
    }
    Catch(SIGTSTP, OnSuspend, SA_RESTART | SA_NODEFER | SA_RESETHAND);
    // No SA_RESTART: a resize interrupts the wait for input, so it is handled at once.
    Catch(SIGWINCH, OnResize, 0);
}

// A program that ends through exit gives the terminal back too. A destructor rather than atexit,
// which would bring the C library's list of exit handlers along (1.3 KB).
__attribute__((destructor)) void LeaveTerminalModeAtExit() {
    LeaveTerminalMode();
}

} // namespace

bool HaveTerminal() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

bool EnterTerminalMode() {
    if (modeOn) return true;
    if (!HaveTerminal() || tcgetattr(STDIN_FILENO, &savedSettings) != 0) return false;
    InstallHandlers();
    return SwitchOn();
}

void LeaveTerminalMode() {
    if (!modeOn) return;
    modeOn = 0;
    WriteTerminal(kLeave, sizeof kLeave - 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
}

bool InTerminalMode() {
    return modeOn != 0;
}

bool TakeRedrawRequest() {
    if (!redrawRequest) return false;
    redrawRequest = 0;
    return true;
}

void GetTerminalSize(int* columns, int* rows) {
    struct winsize size = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        *columns = size.ws_col;
        *rows = size.ws_row;
        return;
    }
    *columns = 80;
    *rows = 24;
}

void WriteTerminal(const char* bytes, unsigned long length) {
    while (length > 0) {
        ssize_t written = write(STDOUT_FILENO, bytes, length);
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        bytes += written;
        length -= static_cast<unsigned long>(written);
    }
}

} // namespace win::terminal
