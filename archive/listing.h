// The listing and the test of the appended archive, which the command line asks for in place of
// the dialog: the walk of an unzip run, with each entry shown, or decoded and checked, instead of
// written.
#pragma once

namespace sfx {

// Every entry on standard output as unzip -l lays them out (size, date and time, name), then the
// totals. Returns the exit status: 0, or 2 when the walk failed (the box has told why).
int ListArchive();
// Every file decoded and checked against its declared size and CRC-32, nothing written: a box
// for each damaged one, and the walk goes on to the next; how many were damaged on standard
// output.
// Returns 0 when every file is intact, else 2.
int TestArchive();

} // namespace sfx
