// The slow refill of the bit input: near the end of the input block and at the end of the input.
#include "inflate/bit_input.h"

namespace sfx {

bool BitInput::FillSlowly() {
    // A complete stream never consumes padding: a table look-ahead may read past the last byte,
    // but the code it finds ends inside the input. So once padding has been consumed the stream is
    // truncated or damaged, and the caller ends it with a data error. Checking here (and where a
    // block ends or the window is handed on) bounds what a damaged stream can produce.
    if (Overrun()) return false;
    StoreInput();
    while (count <= 56) {
        if (inputLeft == 0 && padding != 0) {
            // NextByte has already said the input is spent; it would say so again.
        } else if (NextByte(byteSlot) != 0) {
            buffer |= static_cast<uint64_t>(byteSlot) << count;
            count += 8;
            continue;
        }
        // The input is spent. The slot still holds the last byte, but zero bits do as well: they
        // are only ever looked at, never consumed, by a complete stream.
        unsigned bytes = (63 - count) >> 3;
        padding += bytes * 8;
        count += bytes * 8;
        break;
    }
    pos = inputPos;
    left = inputLeft;
    return true;
}

} // namespace sfx
