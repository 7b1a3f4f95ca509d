// The terminal's mode while the full-screen front end owns it, and giving it back on every way
// out: a normal end, a fatal signal (Ctrl+C, SIGTERM, SIGHUP, a crash), a suspend with Ctrl+Z, and
// before a program is started, so that the program finds the terminal as the user left it.
#pragma once

namespace win::terminal {

// True when standard input and standard output are both a terminal.
bool HaveTerminal();

// Saves the terminal's settings and switches to raw input (signals still on, so Ctrl+C ends the
// program), the alternate screen, a hidden cursor, no line wrap and mouse reports. Installs the
// signal handlers once. Returns false when there is no terminal or its settings cannot be read.
bool EnterTerminalMode();

// Gives the terminal back exactly as it was saved. Does nothing when the mode is not on. Safe in a
// signal handler: it uses only write and tcsetattr.
void LeaveTerminalMode();

bool InTerminalMode();

// True once after the screen's contents can no longer be trusted (a resize, a return from a
// suspend, a re-entry after a started program): everything must be drawn again.
bool TakeRedrawRequest();

// The terminal's size in cells; 80 x 24 when it does not say.
void GetTerminalSize(int* columns, int* rows);

// Writes bytes to the terminal, all of them unless it fails. Safe in a signal handler.
void WriteTerminal(const char* bytes, unsigned long length);

} // namespace win::terminal
