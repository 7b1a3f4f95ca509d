// The DEFLATE decoder (raw streams, RFC 1951) and its 32 KB sliding window.
#pragma once

#include <cstdint>

namespace sfx {

constexpr unsigned kWindowSize = 32768;
constexpr unsigned kWindowBlockSize = 32776; // allocated at start-up; the decoder uses 32768

// Allocated once at start-up, never cleared: every stream decodes through the same window.
extern uint8_t* slidingWindow;

// Result codes of every decoder routine.
constexpr int kInflateOk = 0;
constexpr int kInflateDataError = 1;
constexpr int kInflateBadBlock = 2; // block type 3, or an over-subscribed code set

// Decodes one whole stream from NextByte and hands the bytes on through FlushWindow.
int Inflate();

} // namespace sfx
