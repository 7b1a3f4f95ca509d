// The decoder driver, the block header and stored blocks.
#include "inflate/inflate.h"

#include <cstring>

#include "archive/buffered_io.h"
#include "inflate/bit_input.h"
#include "inflate/blocks.h"

namespace sfx {

namespace {

// BTYPE of a block header.
enum BlockType : unsigned { kStoredBlock = 0, kFixedBlock = 1, kDynamicBlock = 2 };

} // namespace

uint64_t bitBuffer;
unsigned bitCount;
unsigned paddingBits;
uint16_t windowPos;
bool windowWrapped;
uint16_t byteSlot;

InflateResult Inflate() {
    bitBuffer = 0;
    bitCount = 0;
    paddingBits = 0;
    windowPos = 0;
    windowWrapped = false;
    bool lastBlock = false;
    do {
        InflateResult result = InflateBlock(lastBlock);
        if (result != kInflateOk) return result;
    } while (!lastBlock);
    // Blocks hand on each full window themselves and restart at position 0, so this is the
    // unflushed tail, possibly 0 bytes.
    FlushWindow(windowPos);
    return kInflateOk;
}

InflateResult InflateBlock(bool& lastBlock) {
    BitInput in;
    in.Load();
    bool ready = in.Need(3);
    in.StoreInput();
    if (!ready) return kInflateDataError;
    lastBlock = in.Peek(1) != 0;
    in.Drop(1);
    unsigned type = in.Peek(2);
    in.Drop(2);
    // The block routines load the decoder state afresh, so the bits left after the header must be
    // stored first.
    in.StoreBits();
    switch (type) {
    case kStoredBlock:
        return InflateStored();
    case kFixedBlock:
        return InflateFixed();
    case kDynamicBlock:
        return InflateDynamic();
    default:
        return kInflateBadBlock;
    }
}

namespace {

InflateResult ReadStoredBody(BitInput& in, unsigned length) {
    uint8_t* const window = slidingWindow;
    unsigned pos = windowPos;

    // Whole bytes that an earlier step read ahead come first, in order.
    while (length > 0 && in.count >= 8) {
        // Padding lies above the real bits, so a byte is real only if what remains still covers
        // it: count 16 with padding 8 passes, count 8 with padding 8 fails.
        if (in.count - 8 < in.padding) return kInflateDataError;
        window[pos++] = static_cast<uint8_t>(in.buffer);
        in.Drop(8);
        --length;
        if (pos == kWindowSize) {
            FlushWindow(kWindowSize);
            windowWrapped = true;
            pos = 0;
        }
    }
    if (length > 0) {
        // The bit buffer is empty; what lies above its count are the bytes at the input position.
        in.buffer = 0;
        // The copy below moves the input past those bytes; left in the buffer, they would be ORed
        // with later ones by a refill.
        in.count = 0;
        in.StoreInput();
        while (length > 0) {
            if (inputLeft == 0 && FillInput() == 0) return kInflateDataError; // truncated
            unsigned piece = length;
            if (piece > inputLeft) piece = inputLeft;
            // With length 40000, pos 30000 and 5000 bytes of input, the first piece is 2768; the
            // window is then flushed and the next piece is 2232.
            if (piece > kWindowSize - pos) piece = kWindowSize - pos;
            std::memcpy(window + pos, inputPos, piece);
            inputPos += piece;
            inputLeft = static_cast<uint16_t>(inputLeft - piece);
            pos += piece;
            length -= piece;
            if (pos == kWindowSize) {
                FlushWindow(kWindowSize);
                windowWrapped = true;
                pos = 0;
            }
        }
        // The loop advanced the shared input position, and the caller stores it again from in, so
        // in must catch up.
        in.pos = inputPos;
        in.left = inputLeft;
    }
    windowPos = static_cast<uint16_t>(pos);
    return kInflateOk;
}

} // namespace

InflateResult InflateStored() {
    BitInput in;
    in.Load();
    // Input enters in whole bytes, so count modulo 8 is the unread rest of the current byte: 13
    // bits drop 5.
    in.Drop(in.count & 7);
    bool ready = in.Need(32);
    in.StoreInput();
    if (!ready) return kInflateDataError;
    unsigned length = in.Peek(16);
    in.Drop(16);
    unsigned complement = in.Peek(16);
    in.Drop(16);
    // Padding can fill in for missing bytes: a stream ending after a length of 0xFFFF would read
    // complement 0 and pass the next test.
    if (in.Overrun()) return kInflateDataError;
    if ((~complement & 0xFFFF) != length) return kInflateDataError;
    InflateResult result = ReadStoredBody(in, length);
    in.StoreInput();
    if (result != kInflateOk) return result;
    in.StoreBits();
    return kInflateOk;
}

} // namespace sfx
