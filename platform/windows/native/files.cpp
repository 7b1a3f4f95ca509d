// Files by CreateFile and its companions.
#include <cstring>
#include <cwchar>

#include "platform/windows/native/native.h"
#include "platform/windows/native/win32.h"

namespace native {

namespace {

// Carries out file work on Win32 handles that travel as an int, with -1 for failure. The opening
// functions turn the OEM path into UTF-16 and pass CreateFileW's result through here; the number
// they return serves the later calls until Close. No state is kept between calls: the file
// position belongs to the handle.
int Opened(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? -1
                                          : static_cast<int>(reinterpret_cast<intptr_t>(handle));
}

// The plain form serves up to CreateDirectory's limit: MAX_PATH less room for an 8.3 name.
constexpr size_t kPlainPathLimit = MAX_PATH - 12;

bool StartsWith(const wchar_t* text, const wchar_t* start) {
    return wcsncmp(text, start, wcslen(start)) == 0;
}

} // namespace

// The full path is written behind room for the prefix, which then goes in front of it.
bool LongForm(const wchar_t* path, wchar_t* out) {
    constexpr size_t kRoom = 7; // the longest prefix, "\\?\UNC"
    wchar_t* full = out + kRoom;
    DWORD length = GetFullPathNameW(path, kWidePath - kRoom, full, nullptr);
    if (length == 0 || length >= kWidePath - kRoom) return false;
    const wchar_t* prefix = L"\\\\?\\";
    if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) {
        prefix = L""; // already a form that Win32 passes on as it stands
    } else if (StartsWith(full, L"\\\\")) {
        prefix = L"\\\\?\\UNC"; // \\server\share becomes \\?\UNC\server\share
        ++full;
        --length;
    }
    size_t prefixLength = wcslen(prefix);
    memmove(out + prefixLength, full, (length + 1) * sizeof(wchar_t));
    memcpy(out, prefix, prefixLength * sizeof(wchar_t));
    return true;
}

bool FilePath(const char* path, wchar_t* out) {
    wchar_t wide[kWidePath];
    if (!ToWide(path, wide, kWidePath)) return false;
    if (wcslen(wide) < kPlainPathLimit) {
        wcscpy(out, wide);
        return true;
    }
    return LongForm(wide, out);
}

// Others may read the file but not write it while it is open.
int OpenForReading(const char* path) {
    wchar_t wide[kWidePath];
    if (!FilePath(path, wide)) return -1;
    return Opened(CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

int OpenOwnFile() {
    wchar_t path[kWidePath], file[kWidePath];
    DWORD length = GetModuleFileNameW(nullptr, path, kWidePath);
    if (length == 0 || length >= kWidePath) return -1;
    if (length >= kPlainPathLimit && !LongForm(path, file)) return -1;
    return Opened(CreateFileW(length >= kPlainPathLimit ? file : path, GENERIC_READ,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
}

// Created or emptied, with normal attributes; not inherited by programs the program starts.
int CreateForWriting(const char* path) {
    wchar_t wide[kWidePath];
    if (!FilePath(path, wide)) return -1;
    return Opened(CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

int64_t Read(int file, void* buffer, unsigned count) {
    DWORD moved = 0;
    if (!ReadFile(FileHandle(file), buffer, count, &moved, nullptr)) return -1;
    return moved;
}

int64_t Write(int file, const void* buffer, unsigned count) {
    DWORD moved = 0;
    if (!WriteFile(FileHandle(file), buffer, count, &moved, nullptr)) return -1;
    return moved;
}

int64_t Seek(int file, int64_t offset, int origin) {
    static constexpr DWORD kMethods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (origin < 0 || origin > 2) return -1;
    LARGE_INTEGER distance, position;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(FileHandle(file), distance, &position, kMethods[origin])) return -1;
    return position.QuadPart;
}

bool Close(int file) {
    return CloseHandle(FileHandle(file)) != 0;
}

namespace {

FILETIME Filetime(uint64_t ticks) {
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

uint64_t Ticks(const FILETIME& time) {
    return uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}

bool SetTimesOf(HANDLE handle, const uint64_t* access, const uint64_t* write) {
    FILETIME accessTime = Filetime(access != nullptr ? *access : 0);
    FILETIME writeTime = Filetime(write != nullptr ? *write : 0);
    return SetFileTime(handle, nullptr, access != nullptr ? &accessTime : nullptr,
                       write != nullptr ? &writeTime : nullptr) != 0;
}

} // namespace

bool SetTimes(int file, const uint64_t* access, const uint64_t* write) {
    return SetTimesOf(FileHandle(file), access, write);
}

bool DosTimeToLocal(uint16_t date, uint16_t time, uint64_t* local) {
    FILETIME value;
    if (!DosDateTimeToFileTime(date, time, &value)) return false;
    *local = Ticks(value);
    return true;
}

// LocalFileTimeToFileTime would take the offset in force now; the zone's rules give the one in
// force then.
bool LocalToUniversal(uint64_t local, uint64_t* universal) {
    FILETIME localTime = Filetime(local), universalTime;
    SYSTEMTIME localFields, universalFields;
    if (!FileTimeToSystemTime(&localTime, &localFields) ||
        !TzSpecificLocalTimeToSystemTime(nullptr, &localFields, &universalFields) ||
        !SystemTimeToFileTime(&universalFields, &universalTime))
        return false;
    // SYSTEMTIME keeps milliseconds only: the ticks below them come back as they were.
    *universal = Ticks(universalTime) + local % 10000;
    return true;
}

} // namespace native
