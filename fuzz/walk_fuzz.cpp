// Whole unzip runs over arbitrary archives. Whatever the bytes, a run ends with a code of 0, 1
// or 2, no output file stays open, and nothing is written outside the Unzip To folder.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/buffered_io.h"
#include "archive/entry.h"
#include "archive/walk.h"
#include "inflate/inflate.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "platform/posix/frontend/script.h"
#include "startup/buffers.h"
#include "startup/crc32.h"
#include "startup/message_table.h"
#include "startup/self_check.h"
#include "startup/sfx_header.h"
#include "startup/startup.h"
#include "ui/main_dialog.h"

namespace fs = std::filesystem;

namespace {

std::string root; // holds only the folder "out"; anything else there escaped it

void Prepare() {
    char pattern[] = "/tmp/tarvel-walk-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) abort();
    root = pattern;
    atexit([] {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    });
    sfx::BuildCrc32Table();
    if (!sfx::AllocateBuffers()) abort();
    sfx::LoadMessageTable();
    for (unsigned i = 0; i < 4; ++i)
        sfx::sfxHeader[sfx::kHeaderZipStart + i] = 0;
    win::lstrcpy(sfx::unzipToFolder, (root + "/out").c_str());
    win::AnsiToOem(sfx::unzipToFolder, sfx::unzipToFolder);
}

// Every box is answered as Escape would; overwriting needs no question. A script front end
// answers a limited number of boxes by itself before it takes the program for hung, so a fresh
// one comes every few runs; they cannot be freed and stay reachable here.
void FreshFrontEnd() {
    static auto* kept = new std::vector<win::frontend::FrontEnd*>;
    kept->push_back(win::frontend::NewScriptFrontEnd("", "/dev/null"));
    win::frontend::Install(kept->back());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static unsigned runs = 0;
    if (root.empty()) Prepare();
    if (runs++ % 8 == 0) FreshFrontEnd();
    int file = memfd_create("archive", 0);
    if (file < 0 || write(file, data, size) != static_cast<ssize_t>(size)) abort();
    sfx::selfFile = file;
    sfx::overwriteFlag = 1;
    sfx::filesUnzipped = 0;
    int code = sfx::ExtractAll();
    if (code < 0 || code > 2 || sfx::outputFile != 0) abort();
    close(file);
    sfx::selfFile = 0;
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename() != "out") abort();
    std::error_code ignored;
    fs::remove_all(root + "/out", ignored);
    return 0;
}
