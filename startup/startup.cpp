// InitSelfExtractor and ReleaseResources: the buffers and files that live for the whole program.
#include "startup/startup.h"

#include "archive/buffered_io.h"
#include "archive/entry.h"
#include "inflate/inflate.h"
#include "platform/kernel.h"
#include "startup/abort.h"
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

// Allocated here once and used by the decoder and the buffered input and output.
uint8_t* slidingWindow;
uint8_t* inputBlock;
uint8_t* outputBlock;

namespace {

uint8_t* AllocateBlock(unsigned size) {
    return static_cast<uint8_t*>(win::LocalAlloc(win::LMEM_ZEROINIT, static_cast<win::UINT>(size)));
}

void CloseIfOpen(win::HFILE& file) {
    if (file != 0) {
        win::_lclose(file);
        file = 0;
    }
}

void FreeIfAllocated(uint8_t*& block) {
    if (block != nullptr) {
        win::LocalFree(block);
        block = nullptr;
    }
}

} // namespace

int InitSelfExtractor() {
    BuildCrc32Table();
    OpenSelf();
    VerifySelf(HeaderZipStart(), HeaderStubCrc(), sfxHeader);
    slidingWindow = AllocateBlock(kWindowBlockSize);
    inputBlock = AllocateBlock(kIoBlockSize);
    outputBlock = AllocateBlock(kIoBlockSize);
    if (slidingWindow == nullptr || inputBlock == nullptr || outputBlock == nullptr)
        ShowHeaderCorrupt();
    LoadMessageTable();
    LoadConfig();
    ProbeEndRecord(HeaderEndRecordOffset()); // its failure shows a message of the table
    return 1;
}

void ReleaseResources() {
    FreeIfAllocated(slidingWindow);
    FreeIfAllocated(inputBlock);
    FreeIfAllocated(outputBlock);
    CloseIfOpen(selfFile);
    CloseIfOpen(outputFile);
}

} // namespace sfx
