/*
 * Formats events as lines of text and gathers them in a buffer on their way to a file or standard
 * error. The event methods go through Line, which expands a small format language by way of Put
 * and Quoted and then flushes, unless Held has set holding_. Since held lines wait in the same
 * buffer, the next ordinary line takes them out ahead of itself and the order of events is kept.
 */
#include "platform/frontend/script_transcript.h"

#include <cstdarg>

#include "platform/kernel.h"

namespace win::frontend::script {

// Seven bytes a name just hold "Cancel" with its terminator.
const char kAnswerNames[7][7] = {"OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};

TranscriptWriter::TranscriptWriter(HFILE out) : out_(out != HFILE_ERROR ? out : kStandardError) {}

void TranscriptWriter::Put(char c) {
    // Making room before storing lets a line of any length pass; one that outgrows the buffer goes
    // out in pieces.
    if (pendingLength_ == sizeof pending_) Flush();
    pending_[pendingLength_++] = c;
}

void TranscriptWriter::Put(const char* text) {
    while (*text != 0)
        Put(*text++);
}

// A transcript that cannot be written loses what it could not take; the program goes on.
void TranscriptWriter::Flush() {
    if (pendingLength_ == 0) return;
    _lwrite(out_, pending_, static_cast<UINT>(pendingLength_));
    pendingLength_ = 0;
}

// The arguments are taken in the order of the format, so each must have the type its letter calls
// for: a string for %s and %q, an int-sized number otherwise.
void TranscriptWriter::Line(const char* format, ...) {
    va_list values;
    va_start(values, format);
    for (const char* p = format; *p != 0; ++p) {
        if (*p != '%') {
            Put(*p);
            continue;
        }
        // A conversion: its flags and width, then the letter.
        char conversion[8] = "%";
        size_t length = 1;
        // The bound leaves room for the letter and the terminator, which the zero-filled array
        // already holds. The flag 0 passes as a digit: "%04x" is collected as '%', '0', '4', then
        // 'x'.
        while (length < sizeof conversion - 2 && p[1] >= '0' && p[1] <= '9')
            conversion[length++] = *++p;
        char letter = *++p;
        if (letter == 'q') {
            Quoted(va_arg(values, const char*));
        } else if (letter == 's') {
            Put(va_arg(values, const char*));
        } else {
            // Numbers through the platform's wsprintf: the program carries no printf of the C
            // library (some 12 KB of it).
            conversion[length] = letter;
            char number[24];
            wsprintfn(number, sizeof number, conversion, va_arg(values, int));
            Put(number);
        }
    }
    va_end(values);
    Put('\n');
    if (!holding_) Flush();
}

// Inside quotes a line feed is \n, a carriage return \r, a quote \" and a backslash \\.
void TranscriptWriter::Quoted(const char* text) {
    Put('"');
    for (const char* p = text; *p != 0; ++p) {
        char c = *p;
        const char* escape = c == '\n'   ? "\\n"
                             : c == '\r' ? "\\r"
                             : c == '"'  ? "\\\""
                             : c == '\\' ? "\\\\"
                                         : nullptr;
        if (escape != nullptr) {
            Put(escape);
        } else {
            Put(c);
        }
    }
    Put('"');
}

void TranscriptWriter::Box(bool owned, unsigned flags, const char* title, const char* text) {
    Line("box owner=%s flags=0x%04x title=%q text=%q", owned ? "dialog" : "none", flags, title,
         text);
}

void TranscriptWriter::Answer(int id) {
    // The range is tested before the index is formed; an id outside 1 to 7 is written as "?".
    Line("answer %s", id >= 1 && id <= 7 ? kAnswerNames[id - 1] : "?");
}

void TranscriptWriter::Dialog(const char* caption) {
    Line("dialog caption=%q", caption);
}

void TranscriptWriter::Control(int id, const char* className, const char* text, bool visible,
                               bool enabled, int checked) {
    // The shorter format leaves the last argument unread, which a variadic call allows. Any
    // checked value above 0 is written as 1.
    Line(checked < 0 ? "control %d %s text=%q visible=%d enabled=%d"
                     : "control %d %s text=%q visible=%d enabled=%d checked=%d",
         id, className, text, visible ? 1 : 0, enabled ? 1 : 0, checked != 0 ? 1 : 0);
}

void TranscriptWriter::Focus(int id) {
    Line("focus %d", id);
}

// Held while the buffer has room for a whole line more, so that a line is seldom split.
void TranscriptWriter::Status(const char* text) {
    Held("status %q", text);
}

void TranscriptWriter::Caption(const char* text) {
    Held("caption %q", text);
}

void TranscriptWriter::Held(const char* format, const char* text) {
    // At least 2048 of the 4096 bytes are free after this.
    if (pendingLength_ > sizeof pending_ / 2) Flush();
    holding_ = true;
    Line(format, text);
    holding_ = false;
}

void TranscriptWriter::Cursor(bool wait) {
    Line("cursor %s", wait ? "wait" : "arrow");
}

void TranscriptWriter::Exec(const char* commandLine, unsigned result) {
    Line("exec %q -> %u", commandLine, result);
}

void TranscriptWriter::ScriptError(int line, const char* what, const char* detail) {
    // Nothing is put between what and the quoted detail, so what must bring its own blank at the
    // end.
    Line(detail != nullptr ? "script-error %d: %s%q" : "script-error %d: %s", line, what, detail);
}

void TranscriptWriter::DialogEnd(bool byScript) {
    Line("dialog-end by=%s", byScript ? "script" : "program");
}

void TranscriptWriter::Exit(int code) {
    Line("exit %d", code);
}

void TranscriptWriter::Close() {
    // Must come before the handle is closed, or the held lines would be lost.
    Flush();
    if (out_ != kStandardError) _lclose(out_);
    // Makes a second Close harmless, such as the destructor's after an explicit one: the file's
    // handle is not closed twice.
    out_ = kStandardError;
}

} // namespace win::frontend::script
