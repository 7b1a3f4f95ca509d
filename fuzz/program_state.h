// The program-wide values, put back to what a program holds when it starts, so that each fuzzed
// input runs as a fresh program would, in the same process.
#pragma once

namespace fuzz {

// Frees what a previous run left allocated (the three blocks, the message table, the start-up
// message, a block's decoding tables), closes the files it left open, and gives every value of
// the core its initial value: zero, but overwriteFlag 1 and exitStatus "no run".
void ResetProgramState();

} // namespace fuzz
