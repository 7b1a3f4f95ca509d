// What a program started from a command line gets and gives: its arguments, and standard output
// and error. The program is a GUI program (no console window opens when Explorer starts it), so
// it speaks through the console of the program that started it, when that has one.
#include "platform/windows/native/native.h"
#include "platform/windows/native/win32.h"

// msvcrt.dll's own reading of the command line, which its start-up code would have made: the
// words in the ANSI code page.
struct StartupInfo {
    int newMode;
};
extern "C" int __getmainargs(int* count, char*** words, char*** environment, int wildcards,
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

// A console shows UTF-16 characters; a file or a pipe takes the bytes as they are.
void WriteStandard(unsigned long which, const char* text) {
    HANDLE stream = Stream(which);
    if (stream == nullptr) return;
    int length = static_cast<int>(strlen(text));
    DWORD mode, done;
    if (!GetConsoleMode(stream, &mode)) {
        WriteFile(stream, text, static_cast<DWORD>(length), &done, nullptr);
        return;
    }
    int units = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    auto* wide = static_cast<wchar_t*>(LocalZeroed(sizeof(wchar_t) * static_cast<size_t>(units)));
    if (wide == nullptr) return;
    MultiByteToWideChar(CP_ACP, 0, text, length, wide, units);
    WriteConsoleW(stream, wide, static_cast<DWORD>(units), &done, nullptr);
    LocalRelease(wide);
}

int StandardColumns(unsigned long which) {
    HANDLE stream = Stream(which);
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (stream == nullptr || !GetConsoleScreenBufferInfo(stream, &screen)) return 0;
    return screen.srWindow.Right - screen.srWindow.Left + 1;
}

char** CommandWords(int* count) {
    char **words, **environment;
    StartupInfo info = {0};
    *count = 0;
    return __getmainargs(count, &words, &environment, 0, &info) == 0 ? words : nullptr;
}

} // namespace native
