// What a program started from a command line gets and gives: its arguments, and standard output
// and error. The program is a GUI program (no console window opens when Explorer starts it), so
// it speaks through the console of the program that started it, when that has one.
#include "platform/windows/native/native.h"
#include "platform/windows/native/win32.h"

// msvcrt.dll's own reading of the command line, which its start-up code would have made.
struct StartupInfo {
    int newMode;
};
// NOLINTNEXTLINE(bugprone-reserved-identifier): msvcrt.dll's name
extern "C" int __wgetmainargs(int* count, wchar_t*** words, wchar_t*** environment, int wildcards,
                              StartupInfo* info);

namespace native {

namespace {

// The stream, or null. A parent that redirected it handed it over; otherwise the parent's
// console gives one, attached on first use.
HANDLE Stream(unsigned long which) {
    static bool attached;
    HANDLE stream = GetStdHandle(which);
    if ((stream == nullptr || stream == INVALID_HANDLE_VALUE) && !attached) {
        attached = true;
        if (AttachConsole(ATTACH_PARENT_PROCESS)) stream = GetStdHandle(which);
    }
    return stream == INVALID_HANDLE_VALUE ? nullptr : stream;
}

} // namespace

// A console shows UTF-16 characters; a file or a pipe takes the UTF-8 bytes as they are.
void WriteStandard(unsigned long which, const char* text) {
    HANDLE stream = Stream(which);
    DWORD mode, done;
    if (stream == nullptr) return;
    if (!GetConsoleMode(stream, &mode)) {
        WriteFile(stream, text, static_cast<DWORD>(strlen(text)), &done, nullptr);
        return;
    }
    if (wchar_t* wide = NewWide(text)) {
        WriteConsoleW(stream, wide, static_cast<DWORD>(wcslen(wide)), &done, nullptr);
        LocalRelease(wide);
    }
}

bool HasStandard(unsigned long which) {
    return Stream(which) != nullptr;
}

// A console as wide as consoles have always been at the least: asking its width would cost
// another import for a line that is only cut shorter.
int StandardColumns(unsigned long which) {
    HANDLE stream = Stream(which);
    DWORD mode;
    return stream != nullptr && GetConsoleMode(stream, &mode) ? 80 : 0;
}

// In UTF-8, each word in a block of its own.
char** CommandWords(int* count) {
    wchar_t **wide, **environment;
    StartupInfo info = {0};
    *count = 0;
    if (__wgetmainargs(count, &wide, &environment, 0, &info) != 0) return nullptr;
    auto** words = static_cast<char**>(LocalZeroed(sizeof(char*) * static_cast<size_t>(*count)));
    for (int i = 0; words != nullptr && i < *count; ++i) {
        // A UTF-16 unit takes at most three bytes of UTF-8.
        size_t size = wcslen(wide[i]) * 3 + 1;
        words[i] = static_cast<char*>(LocalZeroed(size));
        if (words[i] == nullptr) return nullptr;
        FromWide(wide[i], words[i], size);
    }
    return words;
}

} // namespace native
