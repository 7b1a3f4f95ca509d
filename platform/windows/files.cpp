// The KERNEL file calls over the Win32 files (native/files.cpp).
#include "platform/kernel.h"
#include "platform/windows/native/native.h"

namespace win {

// The share mode is always deny-write: the only file the program opens for reading is its own.
HFILE _lopen(const char* path, int /*mode*/) {
    return native::OpenForReading(path);
}

HFILE OpenProgramFile() {
    return native::OpenOwnFile();
}

HFILE _lcreat(const char* path, int /*attribute*/) {
    return native::CreateForWriting(path);
}

UINT _lread(HFILE file, void* buffer, UINT count) {
    int64_t moved = native::Read(file, buffer, count);
    return moved < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(moved);
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    int64_t moved = native::Write(file, buffer, count);
    return moved < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(moved);
}

LONG _hread(HFILE file, void* buffer, LONG count) {
    if (count < 0) return HFILE_ERROR;
    auto* at = static_cast<char*>(buffer);
    LONG total = 0;
    // ReadFile may return less than asked before the end; only a read of 0 bytes is the end.
    while (total < count) {
        int64_t moved = native::Read(file, at + total, static_cast<unsigned>(count - total));
        if (moved < 0) return HFILE_ERROR;
        if (moved == 0) break;
        total += static_cast<LONG>(moved);
    }
    return total;
}

// A position past what LONG holds is a failure here, never a wrong position.
LONG _llseek(HFILE file, LONG offset, int origin) {
    int64_t position = native::Seek(file, offset, origin);
    return position > 0x7FFFFFFF ? HFILE_ERROR : static_cast<LONG>(position);
}

int64_t _llseeki64(HFILE file, int64_t offset, int origin) {
    return native::Seek(file, offset, origin);
}

HFILE _lclose(HFILE file) {
    return native::Close(file) ? 0 : HFILE_ERROR;
}

namespace {

uint64_t Ticks(const FILETIME& time) {
    return uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}

FILETIME Filetime(uint64_t ticks) {
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

} // namespace

BOOL SetFileTime(HFILE file, const FILETIME* /*creation*/, const FILETIME* lastAccess,
                 const FILETIME* lastWrite) {
    uint64_t access = lastAccess != nullptr ? Ticks(*lastAccess) : 0;
    uint64_t write = lastWrite != nullptr ? Ticks(*lastWrite) : 0;
    return native::SetTimes(file, lastAccess != nullptr ? &access : nullptr,
                            lastWrite != nullptr ? &write : nullptr);
}

BOOL DosDateTimeToFileTime(WORD date, WORD time, FILETIME* local) {
    uint64_t ticks;
    if (!native::DosTimeToLocal(date, time, &ticks)) return FALSE;
    *local = Filetime(ticks);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* universal) {
    uint64_t ticks;
    if (!native::LocalToUniversal(Ticks(*local), &ticks)) return FALSE;
    *universal = Filetime(ticks);
    return TRUE;
}

} // namespace win
