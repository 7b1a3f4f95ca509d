// The one failure path: a message box, then an unwind to the current abort frame.
//
// An abort frame is established by WithAbortFrame. Exactly two places hold one: WinMain (start-up)
// and ExtractAll (each unzip run).
//
// The shipped program carries no unwind tables (TARVEL_ABORT_BY_LONGJMP): an abort is a longjmp to
// the frame, which is sound because no routine between AbortUnzip and its frame has an object
// with a destructor; what a routine holds across a call that may abort lives in a program-wide
// value that the frame puts right (the decoder's block tables, the output file). Everything else
// built from these sources (the tests) aborts with an exception, which a test may catch where no
// frame exists.
#pragma once

#if TARVEL_ABORT_BY_LONGJMP
#include <csetjmp>
#endif

namespace sfx {

// Codes carried to the frame.
constexpr int kNoAbort = 0;        // what a frame returns when its body returned
constexpr int kAbortCancelled = 1; // the user chose Cancel at a prompt
constexpr int kAbortFailed = 2;    // a failure shown by ShowFatal, or a confirmed user abort

#if TARVEL_ABORT_BY_LONGJMP
extern std::jmp_buf* abortFrame; // the current frame
#else
struct AbortSignal {
    int code;
};
#endif

void ReleaseBlockTables(); // the decoder's (inflate/inflate.h)

// Runs body inside a new abort frame. Returns kNoAbort when body returned, else the code of the
// abort that ended it, after releasing the decoding tables of a block the abort went through.
template <typename Body> int WithAbortFrame(Body body) {
#if TARVEL_ABORT_BY_LONGJMP
    std::jmp_buf frame;
    std::jmp_buf* previous = abortFrame;
    abortFrame = &frame;
    int code = setjmp(frame);
    if (code == 0) body();
    abortFrame = previous;
#else
    int code = kNoAbort;
    try {
        body();
    } catch (const AbortSignal& abort) {
        code = abort.code;
    }
#endif
    if (code != kNoAbort) ReleaseBlockTables();
    return code;
}

extern const char kTitle[];             // "Tarvel Self-Extractor"
extern const char kHeaderCorruptText[]; // shown before the message table exists

// Unwinds to the current abort frame with code; never returns.
[[noreturn]] void AbortUnzip(int code);
// Shows text in a stop box owned by dialogWindow, then aborts with code 2.
[[noreturn]] void ShowFatal(const char* text);
[[noreturn]] void ShowHeaderCorrupt();

} // namespace sfx
