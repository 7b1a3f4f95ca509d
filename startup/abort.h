// The one failure path: a message box, then an unwind to the current abort frame.
//
// An abort frame is a try block that catches AbortSignal. Exactly two places hold one: WinMain
// (start-up) and ExtractAll (each unzip run).
#pragma once

namespace sfx {

// Codes carried to the frame.
constexpr int kAbortCancelled = 1; // the user chose Cancel at a prompt
constexpr int kAbortFailed = 2;    // a failure shown by ShowFatal, or a confirmed user abort

struct AbortSignal {
    int code;
};

extern const char kTitle[];             // "Tarvel Self-Extractor"
extern const char kHeaderCorruptText[]; // shown before the message table exists

// Unwinds to the current abort frame with code; never returns.
[[noreturn]] void AbortUnzip(int code);
// Shows text in a stop box owned by dialogWindow, then aborts with code 2.
[[noreturn]] void ShowFatal(const char* text);
[[noreturn]] void ShowHeaderCorrupt();

} // namespace sfx
