// Unpacking the built-in tables with the program's DEFLATE decoder, in its memory output mode.
#include "platform/posix/frontend/x11/builtin_tables.h"

#include <cstdlib>

#include "archive/buffered_io.h"
#include "inflate/inflate.h"
#include "startup/abort.h"

namespace win::frontend::x11 {
namespace {

uint8_t* tables;

// Unpacks one stream into exactly length bytes at into, with the window given; false when it is
// damaged, of another length, or the decoder cannot get memory.
bool Unpack(const uint8_t* packed, unsigned size, uint8_t* into, unsigned length, uint8_t* window) {
    uint8_t* savedWindow = sfx::slidingWindow;
    sfx::slidingWindow = window;
    sfx::inputPos = packed;
    sfx::inputLeft = static_cast<uint16_t>(size);
    sfx::outputPos = into;
    sfx::outputEnd = into + length;
    sfx::MemoryOutputMode = 1;
    int result = sfx::kInflateDataError;
    // A table the decoder cannot get memory for aborts; no box can be shown yet.
    if (sfx::WithAbortFrame([&] { result = sfx::Inflate(); }) != 0) {
        result = sfx::kInflateDataError;
    }
    bool whole = result == sfx::kInflateOk && sfx::outputPos == into + length;
    sfx::MemoryOutputMode = 0;
    sfx::inputPos = nullptr;
    sfx::inputLeft = 0;
    sfx::outputPos = nullptr;
    sfx::outputEnd = nullptr;
    sfx::outputCount = 0;
    sfx::slidingWindow = savedWindow;
    return whole;
}

} // namespace

bool UnpackBuiltinTables() {
    if (tables != nullptr) return true;
    static_assert(kPackedGlyphRowsSize <= 0xFFFF && kPackedKeysymsSize <= 0xFFFF,
                  "the decoder's input count is 16 bits wide");
    // The sliding window is allocated by start-up, which comes later; this unpack borrows one of
    // its own and gives the decoder back as it found it.
    uint8_t* unpacked = static_cast<uint8_t*>(calloc(1, kUnpackedTablesSize));
    uint8_t* window = static_cast<uint8_t*>(calloc(1, sfx::kWindowBlockSize));
    bool unpackedAll = unpacked != nullptr && window != nullptr &&
                       Unpack(kPackedGlyphRows, kPackedGlyphRowsSize, unpacked + kGlyphRowsOffset,
                              kKeysymPagesOffset - kGlyphRowsOffset, window) &&
                       Unpack(kPackedKeysyms, kPackedKeysymsSize, unpacked + kKeysymPagesOffset,
                              kUnpackedTablesSize - kKeysymPagesOffset, window);
    free(window);
    if (!unpackedAll) {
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
