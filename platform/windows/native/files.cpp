// Files by CreateFile and its companions; paths come in the OEM code page, as MS-DOS took them.
#include "platform/windows/native/native.h"
#include "platform/windows/native/win32.h"

namespace native {

namespace {

int Opened(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? -1
                                          : static_cast<int>(reinterpret_cast<intptr_t>(handle));
}

} // namespace

bool ToWide(UINT codePage, const char* text, wchar_t* out, size_t size) {
    int length = MultiByteToWideChar(codePage, 0, text, -1, out, static_cast<int>(size));
    return length > 0;
}

bool FromWide(UINT codePage, const wchar_t* text, char* out, size_t size) {
    int length =
        WideCharToMultiByte(codePage, 0, text, -1, out, static_cast<int>(size), nullptr, nullptr);
    return length > 0;
}

// Others may read the file but not write it while it is open.
int OpenForReading(const char* path) {
    wchar_t wide[kWidePath];
    if (!ToWide(CP_OEMCP, path, wide, kWidePath)) return -1;
    return Opened(CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Created or emptied, with normal attributes; not inherited by programs the program starts.
int CreateForWriting(const char* path) {
    wchar_t wide[kWidePath];
    if (!ToWide(CP_OEMCP, path, wide, kWidePath)) return -1;
    return Opened(CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

long Read(int file, void* buffer, unsigned count) {
    DWORD moved = 0;
    if (!ReadFile(FileHandle(file), buffer, count, &moved, nullptr)) return -1;
    return static_cast<long>(moved);
}

long Write(int file, const void* buffer, unsigned count) {
    DWORD moved = 0;
    if (!WriteFile(FileHandle(file), buffer, count, &moved, nullptr)) return -1;
    return static_cast<long>(moved);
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

bool SetFileDosTime(int file, uint16_t date, uint16_t time) {
    FILETIME local, universal;
    if (!DosDateTimeToFileTime(date, time, &local) || !LocalFileTimeToFileTime(&local, &universal))
        return false;
    return SetFileTime(FileHandle(file), nullptr, nullptr, &universal) != 0;
}

} // namespace native
