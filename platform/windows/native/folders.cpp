// The DOS find, folders and drives, and the folders held open with the files made in them, by the
// file system's own calls.
#include <cwchar>

#include "platform/windows/native/native.h"
#include "platform/windows/native/win32.h"

namespace native {

// The DOS bits and the two of Win32's own that FindEntry reports are Win32's attribute bits.
static_assert(kFoundDirectory == FILE_ATTRIBUTE_DIRECTORY &&
              kFoundHidden == FILE_ATTRIBUTE_HIDDEN && kFoundSystem == FILE_ATTRIBUTE_SYSTEM &&
              kFoundReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT &&
              kFoundDevice == FILE_ATTRIBUTE_DEVICE);

struct Folder {
    HANDLE handle;
    wchar_t* resolved; // where Windows resolves the handle to; null where it cannot say
    wchar_t* path;     // absolute, in the \\?\ form; in the same block, behind the record
};

namespace {

constexpr size_t kWideName = 2 * 256; // a name's 255 units, with room to spare

// Win32's error of the latest call that made, opened or named a file or folder to write into,
// taken at once (the calls after it, a DeleteFileW or a CloseHandle, would overwrite it); 0 after
// one that succeeded.
DWORD createFailure;

bool Noted(bool done) {
    createFailure = done ? 0 : GetLastError();
    return done;
}

// The DOS error codes of the Win32 errors these calls meet.
unsigned DosError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return 2;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return 3;
    default:
        return 5; // access denied, as DOS reports a folder that exists or cannot be made
    }
}

bool Attributes(const wchar_t* path, unsigned* attributes) {
    DWORD found = GetFileAttributesW(path);
    if (found == INVALID_FILE_ATTRIBUTES) return false;
    *attributes =
        found & (kFoundDirectory | kFoundHidden | kFoundSystem | kFoundReparsePoint | kFoundDevice);
    return true;
}

// The folder's path, a separator and name, in out (kWidePath units); "." is the folder itself.
bool Join(const Folder* folder, const wchar_t* name, wchar_t* out) {
    size_t length = wcslen(folder->path);
    bool itself = name[0] == L'.' && name[1] == 0;
    if (length + 1 + wcslen(name) >= kWidePath) return false;
    wcscpy(out, folder->path);
    if (itself) return true;
    if (out[length - 1] != L'\\') out[length++] = L'\\';
    wcscpy(out + length, name);
    return true;
}

bool JoinName(const Folder* folder, const char* name, wchar_t* out) {
    wchar_t wide[kWideName];
    return ToWide(name, wide, kWideName) && Join(folder, wide, out);
}

// The path that an open handle resolves to, in a block of its own; null when Windows cannot say.
wchar_t* Resolved(HANDLE handle) {
    DWORD size = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
    if (size == 0) return nullptr;
    auto* path = static_cast<wchar_t*>(LocalZeroed((size + 1) * sizeof(wchar_t)));
    if (path != nullptr &&
        GetFinalPathNameByHandleW(handle, path, size + 1, FILE_NAME_NORMALIZED) == 0) {
        LocalRelease(path);
        return nullptr;
    }
    return path;
}

// Whether inner is outer itself or names something directly inside it.
bool LiesIn(const wchar_t* inner, const wchar_t* outer) {
    size_t length = wcslen(outer);
    while (length > 0 && outer[length - 1] == L'\\') // a drive's root
        --length;
    if (wcslen(inner) < length ||
        CompareStringOrdinal(inner, static_cast<int>(length), outer, static_cast<int>(length),
                             TRUE) != CSTR_EQUAL)
        return false;
    const wchar_t* rest = inner + length;
    return *rest == 0 || (rest[0] == L'\\' && rest[1] != 0 && wcschr(rest + 1, L'\\') == nullptr);
}

// Holds the folder at path open: without delete sharing, so that it cannot be renamed or removed
// while the handle is held. Null when path is no folder or a reparse point itself.
Folder* Hold(const wchar_t* path, DWORD flags) {
    HANDLE handle = CreateFileW(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (!Noted(handle != INVALID_HANDLE_VALUE)) return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    Folder* folder = nullptr;
    if (GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        folder = static_cast<Folder*>(
            LocalZeroed(sizeof(Folder) + (wcslen(path) + 1) * sizeof(wchar_t)));
    if (folder == nullptr) {
        CloseHandle(handle);
        return nullptr;
    }
    folder->handle = handle;
    folder->path = reinterpret_cast<wchar_t*>(folder + 1);
    wcscpy(folder->path, path);
    folder->resolved = Resolved(handle);
    return folder;
}

} // namespace

bool IdentityAt(const wchar_t* path, FileIdentity* identity) {
    // No access is asked for, so a file that is open, even running, can still be looked at.
    HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (known) *identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return known;
}

bool IdentityOf(const char* path, FileIdentity* identity) {
    wchar_t wide[kWidePath];
    return FilePath(path, wide) && IdentityAt(wide, identity);
}

bool IdentityIn(Folder* folder, const char* name, FileIdentity* identity) {
    wchar_t path[kWidePath];
    return JoinName(folder, name, path) && IdentityAt(path, identity);
}

bool FindEntry(const char* path, unsigned* attributes) {
    wchar_t wide[kWidePath];
    return FilePath(path, wide) && Attributes(wide, attributes);
}

unsigned MakeFolder(const char* path) {
    wchar_t wide[kWidePath];
    if (!FilePath(path, wide)) return 3;
    return Noted(CreateDirectoryW(wide, nullptr) != 0) ? 0 : DosError(createFailure);
}

unsigned ChangeFolder(const char* path) {
    wchar_t wide[kWidePath];
    if (!FilePath(path, wide)) return 3;
    return SetCurrentDirectoryW(wide) ? 0 : DosError(GetLastError());
}

// Win32 keeps a current folder per drive in the environment; changing to "X:" selects the drive
// with its own current folder, as DOS did. A drive that is not there changes nothing.
void SelectDrive(unsigned drive) {
    if (drive >= 26) return;
    wchar_t root[3] = {static_cast<wchar_t>(L'A' + drive), L':', 0};
    SetCurrentDirectoryW(root);
}

Folder* OpenFolder(const char* path) {
    wchar_t wide[kWidePath], full[kWidePath];
    if (!ToWide(path, wide, kWidePath) || !LongForm(wide, full)) return nullptr;
    return Hold(full, 0);
}

// Windows reports a reparse point as one when it is asked not to follow it; a link that is
// followed all the same (Wine's for the host's symbolic links) resolves to outside the folder.
Folder* OpenSubfolder(Folder* parent, const char* name) {
    wchar_t path[kWidePath];
    if (!JoinName(parent, name, path)) return nullptr;
    Folder* folder = Hold(path, FILE_FLAG_OPEN_REPARSE_POINT);
    if (folder != nullptr && parent->resolved != nullptr &&
        (folder->resolved == nullptr || !LiesIn(folder->resolved, parent->resolved))) {
        CloseFolder(folder);
        return nullptr;
    }
    return folder;
}

unsigned LastError() {
    return GetLastError();
}

// In the POSIX platform's words for the same faults. Too many open files has a message of its own;
// a missing path says nothing that the line does not (Wine reports a name longer than 255 units
// as one).
const char* CreateFailureReason() {
    switch (createFailure) {
    case ERROR_ACCESS_DENIED:
        return "permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "no space left";
    case ERROR_WRITE_PROTECT:
        return "read-only file system";
    case ERROR_FILENAME_EXCED_RANGE:
        return "name too long";
    default:
        return nullptr;
    }
}

// The held handle may only read; a second one writes the attributes, never through a reparse
// point.
bool SetFolderTime(Folder* folder, uint64_t write) {
    HANDLE handle = CreateFileW(folder->path, FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    FILETIME time = {static_cast<DWORD>(write), static_cast<DWORD>(write >> 32)};
    bool set = SetFileTime(handle, nullptr, nullptr, &time) != 0;
    CloseHandle(handle);
    return set;
}

void CloseFolder(Folder* folder) {
    CloseHandle(folder->handle);
    if (folder->resolved != nullptr) LocalRelease(folder->resolved);
    LocalRelease(folder);
}

unsigned MakeSubfolder(Folder* folder, const char* name) {
    wchar_t path[kWidePath];
    if (!JoinName(folder, name, path)) return 3;
    return Noted(CreateDirectoryW(path, nullptr) != 0) ? 0 : DosError(createFailure);
}

bool FindIn(Folder* folder, const char* name, unsigned* attributes) {
    wchar_t path[kWidePath];
    return JoinName(folder, name, path) && Attributes(path, attributes);
}

namespace {

struct Temporary {
    HANDLE handle; // null while the slot is free
    Folder* folder;
    bool marked;      // for deletion with its last handle
    wchar_t name[40]; // ".tarvel-PROCESS-COUNT.tmp"
    wchar_t target[kWideName];
};
Temporary temporaries[2];

Temporary* FindTemporary(int file) {
    for (Temporary& temporary : temporaries)
        if (temporary.handle != nullptr && temporary.handle == FileHandle(file)) return &temporary;
    return nullptr;
}

// A file marked for deletion goes with its last handle, however the process ends: killed, or by
// Ctrl+C in the console it attached to, where no code of the program runs.
bool MarkForDeletion(HANDLE file, bool marked) {
    FILE_DISPOSITION_INFO disposition = {static_cast<BOOLEAN>(marked)};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// Ctrl+C, Ctrl+Break or the console closing ends the command line's run on a thread of its own,
// as an interrupted run: with 130, as a shell reports a program that Ctrl+C ended (the default
// handler's status reads as success under Wine). A temporary file goes with its handle, but not
// while it is being made or named: those steps hold the lock, which the interruption takes and
// keeps, so that it waits for a step under way and no step begins after it.
constexpr UINT kExitInterrupted = 130;
SRWLOCK steps = SRWLOCK_INIT;

BOOL WINAPI Interrupt(DWORD) {
    AcquireSRWLockExclusive(&steps);
    ExitProcess(kExitInterrupted);
}

} // namespace

void CatchInterruptions() {
    SetConsoleCtrlHandler(Interrupt, TRUE);
}

// The counter keeps the names of one run apart, the process those of programs run at once.
int CreateTemporary(Folder* folder, const char* name) {
    static unsigned counter;
    Temporary* slot = nullptr;
    for (Temporary& temporary : temporaries)
        if (temporary.handle == nullptr) slot = &temporary;
    if (slot == nullptr || !ToWide(name, slot->target, kWideName)) return -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wsprintfW(slot->name, L".tarvel-%u-%u.tmp", static_cast<unsigned>(GetCurrentProcessId()),
                  ++counter);
        wchar_t path[kWidePath];
        if (!Join(folder, slot->name, path)) return -1;
        AcquireSRWLockExclusive(&steps);
        HANDLE handle =
            CreateFileW(path, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        Noted(handle != INVALID_HANDLE_VALUE);
        // Where the file system cannot mark it, the file is still removed on every ending the
        // program sees.
        slot->marked = handle != INVALID_HANDLE_VALUE && MarkForDeletion(handle, true);
        ReleaseSRWLockExclusive(&steps);
        if (handle != INVALID_HANDLE_VALUE) {
            slot->handle = handle;
            slot->folder = folder;
            return static_cast<int>(reinterpret_cast<intptr_t>(handle));
        }
        if (createFailure != ERROR_FILE_EXISTS && createFailure != ERROR_ALREADY_EXISTS) break;
    }
    return -1;
}

Named NameTemporary(int file, bool replace) {
    Temporary* temporary = FindTemporary(file);
    if (temporary == nullptr) return Named::kCloseFailed;
    wchar_t from[kWidePath], to[kWidePath];
    Join(temporary->folder, temporary->name, from); // fits: the file was made there
    AcquireSRWLockExclusive(&steps);
    // Kept from here on: between this and the move, a killed program would leave it.
    bool kept = !temporary->marked || MarkForDeletion(temporary->handle, false);
    bool closed = CloseHandle(temporary->handle) != 0;
    temporary->handle = nullptr;
    if (kept && closed && Join(temporary->folder, temporary->target, to) &&
        Noted(MoveFileExW(from, to, replace ? MOVEFILE_REPLACE_EXISTING : 0) != 0)) {
        ReleaseSRWLockExclusive(&steps);
        return Named::kDone;
    }
    DWORD error = GetLastError();
    DeleteFileW(from);
    ReleaseSRWLockExclusive(&steps);
    if (!closed) return Named::kCloseFailed;
    bool taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    return taken && !replace ? Named::kNameTaken : Named::kNameFailed;
}

void DropTemporary(int file) {
    Temporary* temporary = FindTemporary(file);
    if (temporary == nullptr) return;
    wchar_t path[kWidePath];
    Join(temporary->folder, temporary->name, path);
    CloseHandle(temporary->handle);
    temporary->handle = nullptr;
    DeleteFileW(path);
}

} // namespace native
