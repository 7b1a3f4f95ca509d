// The DEFLATE decoder (raw streams, RFC 1951) and its 32 KB sliding window.
#pragma once

#include <cstdint>

namespace sfx {

constexpr unsigned kWindowSize = 32768;
constexpr unsigned kWindowBlockSize = 32776; // allocated at start-up; the decoder uses 32768

// Allocated once at start-up, never cleared: every stream decodes through the same window.
extern uint8_t* slidingWindow;

// The result of every decoder routine, with the values the callers have always seen.
enum InflateResult : int {
    kInflateOk = 0,
    kInflateDataError = 1, // damaged data: an invalid code, a bad header, a truncated stream
    kInflateBadBlock = 2,  // block type 3, or an over-subscribed code set
};

// The decoder state; there is one, so the decoder is not re-entrant. Inflate resets the bit state
// and windowPos; the window's contents and byteSlot carry over from one stream to the next.
//
// The bit buffer is 64 bits wide so that the block loops can take up to eight input bytes in one
// load; the next bit of the stream is its lowest bit. Bits above bitCount are either zero or the
// bits of the input bytes that follow, never anything else.
extern uint64_t bitBuffer;
extern unsigned bitCount;
// Zero bits put above the real input once it ran out, so that a table may look ahead past the
// last byte. A block that consumes any of them has run past the end of its stream.
extern unsigned paddingBits;
extern uint16_t windowPos; // next window position to write; 0..windowPos-1 not yet handed on
// Set once this stream has filled the window and handed it on: from then on every position holds
// one of its bytes. Until then a copy may reach back no further than windowPos, since the
// positions behind it hold what an earlier stream (another entry, the message table) left there.
extern bool windowWrapped;
extern uint16_t byteSlot; // where NextByte stores the byte it delivers

// Decodes one whole stream from NextByte and hands the bytes on through FlushWindow.
//
// Returns kInflateOk when the stream's last block has been decoded and every byte handed on. Any
// other result stops the stream at once: the bytes of every full window have been handed on, those
// of the current window have not. A stream that runs out of input before its last block ends, and
// a copy that reaches back before the stream's first byte, are data errors. Running out of memory
// for a table shows "not enough memory" and aborts; a read or write failure and a confirmed user
// abort unwind through here as well, and nothing needs to be restored afterwards.
InflateResult Inflate();

struct MemoryInflation {
    InflateResult result;
    unsigned produced; // the bytes written to the area, at most its capacity
};
// Decodes the stream of size bytes at stream into the capacity bytes at area, through window
// (kWindowBlockSize bytes: the program's own, or one of the caller's while the program has none
// yet). What would land past the area is dropped, never written. Aborts as Inflate does; the
// buffered input and output, and the window the decoder uses, are left as they were either way.
MemoryInflation InflateInMemory(const uint8_t* stream, uint16_t size, uint8_t* area,
                                unsigned capacity, uint8_t* window = slidingWindow);

} // namespace sfx
