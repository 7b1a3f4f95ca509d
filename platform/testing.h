// Seams through which tests put the platform into states that are hard to reach for real, and
// watch what it is asked to do.
#pragma once

namespace win::testing {

// The nth allocation from now (1 = the next) through LocalAlloc or GlobalAlloc fails; 0 turns
// the seam off.
void FailAllocation(unsigned nth);

// Every LocalAlloc and GlobalAlloc from now on tells observer its size before the block is made,
// so that an observer can pick the allocation to fail (FailAllocation(1) fails the one it is told
// of); null turns the seam off.
void WatchAllocations(void (*observer)(unsigned bytes));

// Every block that LocalAlloc hands out tells observer +1, every block that LocalFree takes back
// -1; null turns the seam off.
void WatchLocalBlocks(void (*observer)(int change));

// OpenProgramFile opens the file at path, as though the running program were that file; nullptr
// gives the running program's own file back.
void UseProgramFile(const char* path);

// CreateFileIn makes its files under a temporary name even where it could make them unnamed, as
// it does where the system offers no unnamed files (no O_TMPFILE, or no /proc to link one).
void MakeNamedFiles(bool named);

// Every _lwrite from now on tells observer how many bytes it was asked to write, before it
// writes them; null turns the seam off.
void WatchWrites(void (*observer)(unsigned count));

} // namespace win::testing
