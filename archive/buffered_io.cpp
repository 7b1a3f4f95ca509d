// Buffered input from the own file within the entry's budget, and output gathered into pieces of
// 2048 bytes, each added to the running CRC-32, written, checked and followed by a poll.
#include "archive/buffered_io.h"

#include <cstring>

#include "archive/entry.h"
#include "archive/local_header.h"
#include "archive/path_text.h"
#include "inflate/inflate.h"
#include "inflate/window_copy.h"
#include "platform/kernel.h"
#include "startup/abort.h"
#include "startup/crc32.h"
#include "startup/message_table.h"
#include "startup/self_check.h"
#include "startup/startup.h"
#include "ui/abort_poll.h"
#include "ui/run_progress.h"

namespace sfx {

LocalHeader localHeader;

uint64_t inputBudget;
uint64_t outputBudget;
const uint8_t* inputPos;
uint16_t inputLeft;
uint8_t* outputPos;
uint16_t outputCount;
int16_t MemoryOutputMode;
uint8_t* outputEnd;
char messageText[kMessageTextSize];

uint16_t FillInput() {
    uint64_t& budget = inputBudget;
    if (budget == 0) {
        inputLeft = 0;
        return 0;
    }
    win::UINT wanted = budget > kPieceSize ? kPieceSize : static_cast<win::UINT>(budget);
    win::UINT read = win::_lread(selfFile, inputBlock, wanted);
    if (read != wanted) ReportReadError();
    budget -= read;
    inputPos = inputBlock;
    inputLeft = read;
    ShowProgress();
    return read;
}

int NextByte(uint16_t& slot) {
    if (inputLeft == 0 && FillInput() == 0) return 0;
    slot = *inputPos++;
    --inputLeft;
    return 8;
}

void FlushOutput() {
    if (MemoryOutputMode == 0) {
        WriteOutputPiece();
        outputPos = outputBlock;
    }
    outputCount = 0;
}

// The output budget is counted down as pieces are written, as FillInput counts down the input
// budget. An entry that puts out more than it declares is damaged: without
// the limit a small entry could fill the disk. The file is dropped (ExtractAll), and the CRC-32
// shown is that of all the output so far, the excess included.
void WriteOutputPiece() {
    uint64_t& budget = outputBudget;
    Crc32Update(outputBlock, outputCount);
    if (outputCount > budget) {
        FormatWithPath(messageText, LookupMessage(kMsgBadCrc), ansiPath, ~runningCrc,
                       localHeader.crc32);
        ShowFatal(messageText);
    }
    budget -= outputCount;
    // A test of the archive writes nothing: without an output file a piece is only checked.
    CheckWrite(outputFile != 0 ? win::_lwrite(outputFile, outputBlock, outputCount) : outputCount);
}

void CheckWrite(uint16_t written) {
    if (written == 0xFFFF || written != outputCount) {
        FormatWithPath(messageText, LookupMessage(kMsgWriteError), ansiPath);
        ShowFatal(messageText);
    }
    if (PollForAbort() != 0) AbortUnzip(kAbortFailed);
}

void ReportReadError() {
    FormatWithPath(messageText, LookupMessage(kMsgReadError), selfPath);
    ShowFatal(messageText);
}

void FlushWindow(unsigned count) {
    const uint8_t* source = slidingWindow;
    if (MemoryOutputMode != 0) {
        // One linear area: the pieces only decide where outputCount wraps. Bytes that would land
        // at or past outputEnd are dropped, so an area too small for its stream is never overrun.
        unsigned room = outputEnd > outputPos ? static_cast<unsigned>(outputEnd - outputPos) : 0;
        unsigned copied = count < room ? count : room;
        if (copied != 0) {
            CopyOut(outputPos, source, copied);
            outputPos += copied;
        }
        outputCount = static_cast<uint16_t>((outputCount + count) % kPieceSize);
        return;
    }
    while (count != 0) {
        unsigned piece = kPieceSize - outputCount;
        if (piece > count) piece = count;
        CopyOut(outputPos, source, piece);
        outputPos += piece;
        outputCount = static_cast<uint16_t>(outputCount + piece);
        if (outputCount == kPieceSize) FlushOutput();
        source += piece;
        count -= piece;
    }
}

} // namespace sfx
