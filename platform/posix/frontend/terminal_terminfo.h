// What the terminal that TERM names can do, as its compiled terminfo entry says.
#pragma once

namespace win::terminal {

// True when the terminal can move the cursor to any cell (terminfo's cursor_address), which the
// full-screen front end needs. The entry is looked for where ncurses looks on Linux: $TERMINFO,
// ~/.terminfo, the folders of $TERMINFO_DIRS (an empty one is the system's), then the system's:
// /etc/terminfo, /lib/terminfo, /usr/share/terminfo. Without an
// entry (a system without a terminfo database) only "dumb" counts as unable; every other name is
// taken to be a terminal that speaks the common ANSI sequences.
bool CanAddressCursor(const char* term);

} // namespace win::terminal
