// Whole self-extracting files, run in process as the program runs them: start-up (self-check,
// message table, configuration block, end-record probe), the start-up message, then the dialog,
// where a person types a temporary folder, clicks Unzip and answers every box. Whatever the bytes,
// the program comes to its end with a status of 0, 1 or 2, starts no command, leaves no file
// open and nothing allocated, and writes nothing outside the folder or through a link in it.
//
// The input is the file itself. The bytes in front of the configuration block need not be a real
// program, since the fuzzer is the program: the record is found by its marker and its fields are
// taken as the program's own loaded data. Its stubCrc is set to the CRC-32 of the covered region
// before the run, as the builder sets it, so that a changed record or configuration block goes on
// to start-up's later steps and the walk instead of stopping at the self-check, whose refusals
// the tests cover.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include "archive/little_endian.h"
#include "descriptors.h"
#include "fail.h"
#include "platform/kernel.h"
#include "platform/task.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "program_state.h"
#include "startup/sfx_header.h"
#include "ui/commands.h"
#include "ui/main_dialog.h"
#include "unzip_folder.h"
#include "unzip_user.h"

namespace {

// Seals the file as the builder does and loads its record as the program's data. A file without
// a record leaves the program with its record as built, which points at nothing.
void SealAndLoad(std::vector<uint8_t>& file) {
    auto marker = std::search(file.begin(), file.end(), std::begin(sfx::kRecordMarker),
                              std::end(sfx::kRecordMarker));
    size_t at = static_cast<size_t>(marker - file.begin());
    for (unsigned i = sfx::kMarkerSize; i < sfx::kSfxHeaderSize; ++i)
        sfx::sfxHeader[i] = 0;
    if (at + sfx::kSfxHeaderSize > file.size()) return;
    uint8_t* record = file.data() + at;
    uint32_t zipStart = sfx::Load32(record + sfx::kHeaderZipStart);
    if (zipStart <= file.size() && at + sfx::kHeaderStubCrc + 4 <= zipStart) {
        sfx::Store32(record + sfx::kHeaderStubCrc, 0);
        sfx::Store32(record + sfx::kHeaderStubCrc,
                     static_cast<uint32_t>(crc32(0, file.data(), zipStart)));
    }
    for (unsigned i = 0; i < sfx::kSfxHeaderSize; ++i)
        sfx::sfxHeader[i] = record[i];
}

// Whatever the window system still holds for a program that has ended.
void DrainQueue() {
    win::MSG message;
    while (win::PeekMessage(&message, 0, 0, 0, win::PM_REMOVE)) {
    }
}

fuzz::UnzipFolder* folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = new fuzz::UnzipFolder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    SealAndLoad(file);
    int self = memfd_create("self-extractor", MFD_CLOEXEC);
    if (self < 0 || write(self, file.data(), file.size()) != static_cast<ssize_t>(file.size()))
        fuzz::Fail("cannot write the file to memory");
    std::string selfPath = "/proc/self/fd/" + std::to_string(self);
    win::testing::UseProgramFile(selfPath.c_str());

    fuzz::ResetProgramState();
    folder->Plant();
    int descriptors = fuzz::OpenDescriptors();
    int status;
    {
        fuzz::UnzipUser user(folder->Path());
        win::frontend::Install(&user);
        char noCommandLine[] = "";
        status = WinMain(win::kProgramInstance, 0, noCommandLine, win::SW_SHOWNORMAL);
        win::frontend::Install(nullptr);
    }
    DrainQueue();
    if (status < 0 || status > 2) fuzz::Fail("the program ended with " + std::to_string(status));
    if (sfx::commandToWaitFor != 0 || sfx::startedProgram != 0) fuzz::Fail("a command was started");
    folder->CheckNothingEscaped();
    fuzz::ResetProgramState(); // closes what a failed start-up left open
    if (fuzz::OpenDescriptors() != descriptors) fuzz::Fail("a descriptor was left open");
    folder->Clear();
    close(self);
    return 0;
}
