// Unpacking the built-in tables with the program's DEFLATE decoder, in its memory output mode.
#include "platform/posix/frontend/x11/builtin_tables.h"

#include <cstdlib>

#include "archive/buffered_io.h"
#include "inflate/inflate.h"
#include "startup/abort.h"

namespace win::frontend::x11 {
namespace {

uint8_t* tables;

} // namespace

bool UnpackBuiltinTables() {
    if (tables != nullptr) return true;
    // The sliding window is allocated by start-up, which comes later; this unpack borrows one of
    // its own and gives the decoder back as it found it.
    uint8_t* unpacked = static_cast<uint8_t*>(calloc(1, kUnpackedTablesSize));
    uint8_t* window = static_cast<uint8_t*>(calloc(1, sfx::kWindowBlockSize));
    int result = sfx::kInflateDataError;
    if (unpacked != nullptr && window != nullptr) {
        uint8_t* savedWindow = sfx::slidingWindow;
        sfx::slidingWindow = window;
        sfx::inputPos = kPackedTables;
        sfx::inputLeft = kPackedTablesSize;
        sfx::outputPos = unpacked;
        sfx::outputEnd = unpacked + kUnpackedTablesSize;
        sfx::MemoryOutputMode = 1;
        // A table the decoder cannot get memory for aborts; no box can be shown yet.
        if (sfx::WithAbortFrame([&] { result = sfx::Inflate(); }) != 0) {
            result = sfx::kInflateDataError;
        }
        bool whole = sfx::outputPos == unpacked + kUnpackedTablesSize;
        sfx::MemoryOutputMode = 0;
        sfx::inputPos = nullptr;
        sfx::inputLeft = 0;
        sfx::outputPos = nullptr;
        sfx::outputEnd = nullptr;
        sfx::outputCount = 0;
        sfx::slidingWindow = savedWindow;
        if (!whole) result = sfx::kInflateDataError;
    }
    free(window);
    if (result != sfx::kInflateOk) {
        free(unpacked);
        return false;
    }
    tables = unpacked;
    return true;
}

const uint8_t* BuiltinTables() {
    return tables;
}

} // namespace win::frontend::x11
