// The one failure path: a message box, then an unwind to the current abort frame.
//
// An abort frame is established by WithAbortFrame, through the platform's Catch; AbortUnzip
// returns to it through Throw. Exactly two places of the program hold one: WinMain (start-up) and
// ExtractAll (each unzip run); a test that expects an abort holds one of its own.
//
// Nothing is destroyed on the way to the frame, so no routine between AbortUnzip and its frame
// has an object with a destructor: what a routine holds across a call that may abort lives in a
// program-wide value that the frame puts right (the decoder's block tables, the output file).
#pragma once

#include "platform/kernel.h"

namespace sfx {

// Codes carried to the frame.
constexpr int kNoAbort = 0;        // what a frame returns when its body returned
constexpr int kAbortCancelled = 1; // the user chose Cancel at a prompt
constexpr int kAbortFailed = 2;    // a failure shown by ShowFatal, or a confirmed user abort

extern win::CATCHBUF* abortFrame; // the current frame

void ReleaseBlockTables(); // the decoder's (inflate/inflate.h)

// Runs body inside a new abort frame. Returns kNoAbort when body returned, else the code of the
// abort that ended it, after releasing the decoding tables of a block the abort went through.
template <typename Body> int WithAbortFrame(Body body) {
    win::CATCHBUF frame;
    win::CATCHBUF* previous = abortFrame;
    abortFrame = &frame;
    int code = Catch(frame);
    if (code == kNoAbort) body();
    abortFrame = previous;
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
