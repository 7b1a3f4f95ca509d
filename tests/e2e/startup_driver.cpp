// The program in a process of its own, as the task start-up runs it under the script front end,
// with one allocation of start-up made to fail: a state that the shipped program reaches only
// when the system is out of memory.
//
//   startup_driver FILE BYTES NTH
//
// FILE stands for the program's own file (a self-extracting file), whose record the driver takes
// as its own, as the builder would have patched it in; the NTH allocation (1 = the first) of BYTES
// bytes fails. The exit status is WinMain's.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/frontend/frontend.h"
#include "platform/frontend/script.h"
#include "platform/kernel.h"
#include "platform/task.h"
#include "platform/testing.h"
#include "startup/sfx_header.h"

namespace {

unsigned failBytes;
unsigned failNth;
unsigned seen;

void FailTheChosenOne(unsigned bytes) {
    if (bytes == failBytes && ++seen == failNth) win::testing::FailAllocation(1);
}

// Copies the record that the builder wrote into path, found by its marker, into the program's.
bool TakeRecordOf(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(sfx::kRecordMarker),
                          std::end(sfx::kRecordMarker));
    if (bytes.end() - at < sfx::kSfxHeaderSize) return false;
    for (unsigned i = 0; i < sfx::kSfxHeaderSize; ++i)
        sfx::sfxHeader[i] = static_cast<uint8_t>(at[i]);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || !TakeRecordOf(argv[1])) return 64;
    win::testing::UseProgramFile(argv[1]);
    failBytes = static_cast<unsigned>(strtoul(argv[2], nullptr, 10));
    failNth = static_cast<unsigned>(strtoul(argv[3], nullptr, 10));
    win::testing::WatchAllocations(FailTheChosenOne);
    win::frontend::FrontEnd* frontEnd = win::frontend::OpenScriptFrontEnd();
    if (frontEnd == nullptr) return 65;
    win::frontend::Install(frontEnd);
    char noCommandLine[] = "";
    int code = WinMain(win::kProgramInstance, 0, noCommandLine, win::SW_SHOWNORMAL);
    win::frontend::EndScriptFrontEnd(frontEnd, code); // the exit line, as the program writes it
    return code;
}
