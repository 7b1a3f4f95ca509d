// Seams through which tests put the platform into states that are hard to reach for real.
#pragma once

namespace win::testing {

// The nth allocation from now (1 = the next) through LocalAlloc or GlobalAlloc fails; 0 turns
// the seam off.
void FailAllocation(unsigned nth);

// OpenProgramFile opens the file at path, as though the running program were that file; nullptr
// gives the running program's own file back.
void UseProgramFile(const char* path);

} // namespace win::testing
