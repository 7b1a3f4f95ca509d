// One stream decoded from memory into memory: the message table, the configuration block, the
// desktop window's tables. The buffered input and output belong to the entry being unzipped, if
// any; they are put back as they were, after an abort too.
#include "archive/buffered_io.h"
#include "inflate/inflate.h"
#include "startup/abort.h"

namespace sfx {

namespace {

// The buffered input and output as the decoder meets them.
struct BufferedState {
    uint64_t inputBudget;
    const uint8_t* inputPos;
    uint16_t inputLeft;
    uint8_t* outputPos;
    uint8_t* outputEnd;
    uint16_t outputCount;
    int16_t memoryOutputMode;
    uint8_t* slidingWindow;
};

BufferedState Current() {
    return {.inputBudget = inputBudget,
            .inputPos = inputPos,
            .inputLeft = inputLeft,
            .outputPos = outputPos,
            .outputEnd = outputEnd,
            .outputCount = outputCount,
            .memoryOutputMode = MemoryOutputMode,
            .slidingWindow = slidingWindow};
}

void Use(const BufferedState& state) {
    inputBudget = state.inputBudget;
    inputPos = state.inputPos;
    inputLeft = state.inputLeft;
    outputPos = state.outputPos;
    outputEnd = state.outputEnd;
    outputCount = state.outputCount;
    MemoryOutputMode = state.memoryOutputMode;
    slidingWindow = state.slidingWindow;
}

} // namespace

MemoryInflation InflateInMemory(const uint8_t* stream, uint16_t size, uint8_t* area,
                                unsigned capacity, uint8_t* window) {
    const BufferedState saved = Current();
    // No input budget: the stream's size bytes are all the input there is.
    Use({.inputBudget = 0,
         .inputPos = stream,
         .inputLeft = size,
         .outputPos = area,
         .outputEnd = area + capacity,
         .outputCount = 0,
         .memoryOutputMode = 1,
         .slidingWindow = window});
    InflateResult result = kInflateDataError;
    int code = WithAbortFrame([&] { result = Inflate(); });
    auto produced = static_cast<unsigned>(outputPos - area);
    Use(saved);
    if (code != kNoAbort) AbortUnzip(code);
    return {result, produced};
}

} // namespace sfx
