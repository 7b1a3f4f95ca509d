// Unpacking the built-in tables with the program's DEFLATE decoder, in its memory output mode.
#include "platform/posix/frontend/x11/builtin_tables.h"

#include <cstdlib>

#include "inflate/inflate.h"
#include "startup/abort.h"

namespace win::frontend::x11 {
namespace {

uint8_t* tables;

// Unpacks one stream into exactly length bytes at into, with the window given; false when it is
// damaged, of another length, or the decoder cannot get memory.
bool Unpack(const uint8_t* packed, unsigned size, uint8_t* into, unsigned length, uint8_t* window) {
    sfx::MemoryInflation unpacked{sfx::kInflateDataError, 0};
    // A table the decoder cannot get memory for aborts; no box can be shown yet.
    int code = sfx::WithAbortFrame([&] {
        unpacked = sfx::InflateInMemory(packed, static_cast<uint16_t>(size), into, length, window);
    });
    return code == sfx::kNoAbort && unpacked.result == sfx::kInflateOk &&
           unpacked.produced == length;
}

} // namespace

bool UnpackBuiltinTables() {
    if (tables != nullptr) return true;
    static_assert(kPackedGlyphRowsSize <= 0xFFFF && kPackedKeysymsSize <= 0xFFFF,
                  "the decoder's input count is 16 bits wide");
    // The sliding window is allocated by start-up, which comes later: this unpack brings one of
    // its own.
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
