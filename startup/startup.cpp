// InitSelfExtractor and ReleaseResources: the buffers and files that live for the whole program.
#include "startup/startup.h"

#include "archive/entry.h"
#include "platform/kernel.h"
#include "startup/abort.h"
#include "startup/buffers.h"
#include "startup/config_block.h"
#include "startup/crc32.h"
#include "startup/message_table.h"
#include "startup/self_check.h"
#include "startup/sfx_header.h"

namespace sfx {

char selfPath[kPathSize];
int16_t isWindows310;
int16_t isWindows95;
char* startupMessage;

namespace {

void CloseIfOpen(win::HFILE& file) {
    if (file != 0) {
        win::_lclose(file);
        file = 0;
    }
}

} // namespace

int InitSelfExtractor() {
    BuildCrc32Table();
    OpenSelf();
    VerifySelf(HeaderZipStart(), HeaderStubCrc(), sfxHeader);
    if (!AllocateBuffers()) ShowHeaderCorrupt();
    LoadMessageTable();
    LoadConfig();
    ProbeEndRecord(HeaderEndRecordOffset()); // its failure shows a message of the table
    return 1;
}

void ReleaseResources() {
    FreeBuffers();
    CloseIfOpen(selfFile);
    CloseIfOpen(outputFile);
}

} // namespace sfx
