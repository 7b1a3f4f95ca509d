#include "program_state.h"

#include <cstring>

#include "archive/buffered_io.h"
#include "archive/entry.h"
#include "archive/local_header.h"
#include "inflate/huffman_table.h"
#include "inflate/inflate.h"
#include "platform/kernel.h"
#include "startup/abort.h"
#include "startup/buffers.h"
#include "startup/crc32.h"
#include "startup/message_table.h"
#include "startup/self_check.h"
#include "startup/startup.h"
#include "ui/abort_poll.h"
#include "ui/commands.h"
#include "ui/main_dialog.h"

namespace fuzz {

namespace {

void Close(win::HFILE& file) {
    if (file != 0) win::_lclose(file);
    file = 0;
}

template <typename T> void Free(T*& block) {
    if (block != nullptr) win::LocalFree(block);
    block = nullptr;
}

} // namespace

// What start-up leaves behind when it fails, and what lives to the program's end, goes with the
// ending program; here it is released by hand.
void ResetProgramState() {
    sfx::FreeBuffers();
    sfx::ReleaseBlockTables();
    Free(sfx::messageBuffer);
    Free(sfx::startupMessage);
    Close(sfx::selfFile);
    Close(sfx::outputFile);

    // Start-up.
    memset(sfx::selfPath, 0, sizeof sfx::selfPath);
    sfx::isWindows310 = 0;
    sfx::isWindows95 = 0;
    sfx::exitStatus = sfx::kExitNoRun;
    sfx::runningCrc = 0;
    // The archive walk and the entry.
    sfx::localHeader = {};
    memset(sfx::nameBuffer, 0, sizeof sfx::nameBuffer);
    memset(sfx::ansiPath, 0, sizeof sfx::ansiPath);
    sfx::filesUnzipped = 0;
    // Buffered input and output.
    sfx::inputPos = nullptr;
    sfx::inputLeft = 0;
    sfx::outputPos = nullptr;
    sfx::outputCount = 0;
    sfx::MemoryOutputMode = 0;
    sfx::outputEnd = nullptr;
    memset(sfx::messageText, 0, sizeof sfx::messageText);
    // The decoder.
    sfx::bitBuffer = 0;
    sfx::bitCount = 0;
    sfx::paddingBits = 0;
    sfx::windowPos = 0;
    sfx::windowWrapped = false;
    sfx::byteSlot = 0;
    // The dialog.
    memset(sfx::unzipToFolder, 0, sizeof sfx::unzipToFolder);
    memset(sfx::afterUnzipCommand, 0, sizeof sfx::afterUnzipCommand);
    sfx::overwriteFlag = 1;
    sfx::commandToWaitFor = 0;
    sfx::startedProgram = 0;
    sfx::dialogWindow = 0;
    sfx::abortConfirmed = 0;
}

} // namespace fuzz
