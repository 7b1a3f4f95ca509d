// The search for the program that a command line names (see program_search.h).
#include "platform/windows/native/program_search.h"

#include <cstring>
#include <cwchar>

namespace native {

namespace {

// Room for every folder of the list but PATH, each with its separator.
constexpr DWORD kFolderRoom = 5 * kWidePath;
// PATH is an environment variable, of at most 32767 units.
constexpr DWORD kPathRoom = 32767;

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/' || c == L':';
}

bool HasPath(const wchar_t* name) {
    for (; *name != 0; ++name)
        if (IsSeparator(*name)) return true;
    return false;
}

// Whether the name's last component has a dot (a trailing one too, as Windows counts it).
bool HasExtension(const wchar_t* name) {
    bool dot = false;
    for (; *name != 0; ++name)
        dot = *name == L'.' || (dot && !IsSeparator(*name));
    return dot;
}

// Takes in a folder that a call has just written at list + *length, given the call's result (its
// length, or 0 or a size past the room when it failed), and puts a ';' behind it.
bool Added(wchar_t* list, DWORD* length, DWORD written) {
    if (written == 0 || written >= kWidePath) return false;
    *length += written;
    list[(*length)++] = L';';
    return true;
}

// The folders that a bare name is looked for in, in order, as SearchPath takes them.
bool SearchFolders(wchar_t* list) {
    DWORD length = 0;
    if (!Added(list, &length, GetCurrentDirectoryW(kWidePath, list)) ||
        !Added(list, &length, GetSystemDirectoryW(list + length, kWidePath)))
        return false;
    // <Windows>\System, the 16-bit system folder, then the Windows folder itself.
    DWORD windows = GetWindowsDirectoryW(list + length, kWidePath);
    if (windows == 0 || windows >= kWidePath) return false;
    wcscpy(list + length + windows, L"\\System;");
    memcpy(list + length + windows + 8, list + length, windows * sizeof(wchar_t));
    length += 2 * windows + 8;
    list[length++] = L';';
    DWORD path = GetEnvironmentVariableW(L"PATH", list + length, kPathRoom + 1);
    if (path == 0 || path > kPathRoom) list[length - 1] = 0; // no PATH, or one past its limit
    return true;
}

} // namespace

bool FindProgram(const wchar_t* commandLine, wchar_t* path, DWORD size) {
    wchar_t name[kWidePath];
    size_t length = 0;
    const wchar_t* at = commandLine;
    bool quoted = *at == L'"';
    if (quoted) ++at;
    for (; *at != 0 && (quoted ? *at != L'"' : !IsBlank(*at)); ++at) {
        if (length + 5 >= kWidePath) return false; // room for ".exe" and the terminator
        name[length++] = *at;
    }
    name[length] = 0;
    if (length == 0) return false;
    if (HasPath(name)) {
        if (!HasExtension(name)) wcscpy(name + length, L".exe");
        DWORD full = GetFullPathNameW(name, size, path, nullptr);
        return full != 0 && full < size;
    }
    static wchar_t folders[kFolderRoom + kPathRoom + 1];
    if (!SearchFolders(folders)) return false;
    DWORD found = SearchPathW(folders, name, L".exe", size, path, nullptr);
    return found != 0 && found < size;
}

} // namespace native
