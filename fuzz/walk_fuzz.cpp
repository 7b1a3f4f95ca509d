// Whole unzip runs over arbitrary archives, one after the other in one program, as the dialog's
// Unzip button starts them: whatever the bytes, a run ends with a code of 0, 1 or 2, no output
// file or other descriptor stays open, nothing stays allocated, and nothing is written outside
// the Unzip To folder or through a link planted in it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "archive/entry.h"
#include "archive/walk.h"
#include "descriptors.h"
#include "fail.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "startup/buffers.h"
#include "startup/crc32.h"
#include "startup/message_table.h"
#include "startup/self_check.h"
#include "ui/main_dialog.h"
#include "unzip_folder.h"
#include "unzip_user.h"

namespace {

fuzz::UnzipFolder* folder;

} // namespace

// Start-up's part, once: the archive is the whole file, so zipStart stays 0.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = new fuzz::UnzipFolder;
    sfx::BuildCrc32Table();
    if (!sfx::AllocateBuffers()) fuzz::Fail("no memory for the program's blocks");
    sfx::LoadMessageTable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int file = memfd_create("archive", MFD_CLOEXEC);
    if (file < 0 || write(file, data, size) != static_cast<ssize_t>(size))
        fuzz::Fail("cannot write the archive to memory");
    folder->Plant();
    int descriptors = fuzz::OpenDescriptors();

    // As WinMain does first: a file grown past its limit fails the write instead of ending the
    // program. (libFuzzer installs its own handler for that signal after the initialisation.)
    win::SetErrorMode(win::SEM_FAILCRITICALERRORS | win::SEM_NOOPENFILEERRORBOX);
    fuzz::UnzipUser user(folder->Path()); // answers the boxes of the run
    win::frontend::Install(&user);
    sfx::selfFile = file;
    win::lstrcpy(sfx::unzipToFolder, folder->Path().c_str());
    win::AnsiToOem(sfx::unzipToFolder, sfx::unzipToFolder);
    sfx::overwriteFlag = 1;
    sfx::filesUnzipped = 0;
    int code = sfx::ExtractAll();
    win::frontend::Install(nullptr);

    if (code < 0 || code > 2) fuzz::Fail("the run ended with " + std::to_string(code));
    if (sfx::outputFile != 0) fuzz::Fail("the output file was left open");
    if (fuzz::OpenDescriptors() != descriptors) fuzz::Fail("a descriptor was left open");
    folder->CheckNothingEscaped();
    folder->Clear();
    sfx::selfFile = 0;
    close(file);
    return 0;
}
