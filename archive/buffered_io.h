// The byte source and sink of the decoder and of stored entries: the own file read in pieces of
// at most 2048 bytes within the entry's input budget, output gathered and written in pieces of
// 2048 within its output budget; or, in memory output mode (InflateInMemory), input from memory
// and output into one area.
#pragma once

#include <cstdint>

namespace sfx {

constexpr unsigned kIoBlockSize = 2068; // allocated at start-up; the first 2048 bytes are used
constexpr unsigned kPieceSize = 2048;
constexpr unsigned kMessageTextSize = 500;

extern uint8_t* inputBlock;
extern uint8_t* outputBlock;

// The entry's budgets: the bytes of its data not yet read, which FillInput counts down, and the
// bytes it may still put out, which WriteOutputPiece counts down. The walk sets them from the
// local header's sizes.
extern uint64_t inputBudget;
extern uint64_t outputBudget;

extern const uint8_t* inputPos;
extern uint16_t inputLeft;
extern uint8_t* outputPos;
extern uint16_t outputCount;
extern int16_t MemoryOutputMode;
// In memory mode, one past the last byte of the destination area; nothing is written there or
// beyond.
extern uint8_t* outputEnd;

// Fatal texts are formatted here before ShowFatal.
extern char messageText[kMessageTextSize];

uint16_t FillInput();
int NextByte(uint16_t& slot);
void FlushOutput();
// Writes the outputCount bytes at the start of outputBlock to outputFile: CRC-32, write, check,
// poll. Output past the entry's declared uncompressed size is not written: the entry is damaged
// (kMsgBadCrc). Callers: FlushOutput, and ExtractEntry for an entry's last piece.
void WriteOutputPiece();
void CheckWrite(uint16_t written);
[[noreturn]] void ReportReadError();
void FlushWindow(unsigned count);

} // namespace sfx
