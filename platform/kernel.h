// Windows KERNEL operations: files, memory, modules, the environment, WIN.INI, program launch and
// the string functions. Each keeps the platform's name, arguments and results.
#pragma once

#include <csetjmp>
#include <cstdarg>
#include <cstddef>

#include "platform/win_types.h"

namespace win {

// --- Files ---------------------------------------------------------------------------------
// Paths are in the platform's own form (platform/paths.h). Handles are close-on-exec.

constexpr int OF_READ = 0x0000;
constexpr int OF_SHARE_DENY_WRITE = 0x0020;

// Opens an existing file for reading. Returns HFILE_ERROR on failure.
HFILE _lopen(const char* path, int mode);
// Opens the running program's own file as _lopen(path, OF_READ | OF_SHARE_DENY_WRITE) would, but
// without going through its path, which may be longer than any buffer of the program's or spelled
// in a way that no conversion keeps (on Linux through /proc/self/exe). HFILE_ERROR on failure.
HFILE OpenProgramFile();
// Creates a file, or empties an existing one, for reading and writing. Never follows a symbolic
// link at the last component: an existing link makes the call fail. Returns HFILE_ERROR on failure.
HFILE _lcreat(const char* path, int attribute);
// Return the count moved, or (UINT)HFILE_ERROR (0xFFFF) on failure.
UINT _lread(HFILE file, void* buffer, UINT count);
UINT _lwrite(HFILE file, const void* buffer, UINT count);
// _lread with a 32-bit count, for reads of more than 64 KB: returns the count read, or
// HFILE_ERROR (-1) on failure. Fewer bytes than asked for only at the end of the file.
LONG _hread(HFILE file, void* buffer, LONG count);
// origin 0: from the start, 1: from the current position, 2: from the end. Returns the new
// position, or -1 on failure.
LONG _llseek(HFILE file, LONG offset, int origin);
// _llseek with 64-bit offsets and positions, for files past 2 GiB (as the C runtime's _lseeki64
// is to its _lseek). Returns the new position, or -1 on failure.
int64_t _llseeki64(HFILE file, int64_t offset, int origin);
// Returns 0, or HFILE_ERROR when the handle was not open.
HFILE _lclose(HFILE file);

// Win32 calls, not Windows 3.x ones: a file's time as an instant, as every other unzip tool takes
// an entry's extended-timestamp or NTFS time. SetFileTime leaves a time that is nullptr as it is
// (on POSIX there is no creation time to set). TRUE on success.
BOOL SetFileTime(HFILE file, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite);
// The packed MS-DOS date and time as a local file time. Fields out of their range give FALSE on
// Windows; the POSIX platform takes them as they stand.
BOOL DosDateTimeToFileTime(WORD date, WORD time, FILETIME* local);
// The instant a local file time stands for, with the offset from UTC in force at that time, not
// at the time of the call as Win32 takes it: summer dates stay summer dates. A time that the
// clocks skip when they change, or show twice, is taken with the offset in force before the
// change, so 02:30 in a gap is 03:30 after it, and 01:30 shown twice is its first showing.
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* universal);

// A Win32 call: why the last file or folder call failed. ERROR_TOO_MANY_OPEN_FILES is the one
// the program tells apart; others are some other code.
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
DWORD GetLastError();

// --- Memory --------------------------------------------------------------------------------
// Every block comes zero-filled whatever the flags; 0 means no memory.

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;

HLOCAL LocalAlloc(UINT flags, UINT bytes);
// Returns 0 on success, the block on failure (as Windows does).
HLOCAL LocalFree(HLOCAL block);
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);
// The size asked for when the block was allocated; 0 for no block.
DWORD GlobalSize(HGLOBAL block);

// --- Task, modules and system ----------------------------------------------------------------

// The running program's own instance handle, as the task start-up hands it to WinMain.
constexpr HINSTANCE kProgramInstance = 1;

// Copies the module's full path (in the OEM character set, in the platform's form) with a
// terminator into buffer, at most size - 1 characters. Returns the number of characters copied, 0
// on failure.
int GetModuleFileName(HMODULE module, char* buffer, int size);
// The loaded module (the program itself or a shared library mapped into it) whose file is the
// file that name names, however it is spelled (links, '.', doubled separators, a relative path):
// on POSIX the same device and inode. 0 when none is.
HMODULE GetModuleHandle(const char* name);
// Major version in the low byte, minor version in the high byte of the low word.
DWORD GetVersion();
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
UINT SetErrorMode(UINT mode);
// name=value strings, each ended by a zero byte, the block ended by an empty string.
const char* GetDOSEnvironment();
// Copies the Windows directory (on POSIX: the user's home directory) into buffer, at most size - 1
// characters. Returns its length, or 0 when it does not fit.
UINT GetWindowsDirectory(char* buffer, UINT size);
// Not a Windows 3.x call: turns a folder that a person gave (typed, or proposed by the builder)
// into the folder they mean, in place, in a buffer of size bytes. On POSIX a leading "~/", or a
// lone
// "~", stands for the user's home directory, as in a shell; elsewhere, and on Windows, the text
// stands as it is. Returns FALSE, with folder unchanged, when the result would not fit.
BOOL ExpandFolder(char* folder, UINT size);
// Reads a key of a section of WIN.INI; copies the value (or defaultValue) into buffer, at most
// size - 1 characters, and returns the length copied.
int GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                     int size);

constexpr UINT SW_HIDE = 0;
constexpr UINT SW_SHOWNORMAL = 1;
constexpr UINT SW_SHOW = 5;
// Starts a program. Returns 32 or more on success (the started program's instance), an error below
// 32 on failure.
UINT WinExec(const char* commandLine, UINT show);
// Not a Windows 3.x call (a task could not wait for another there): waits until the program that
// WinExec started as instance has ended and returns its exit status, its exit code or 128 plus the
// number of the signal that ended it, as a shell reports it. Meanwhile a keyboard interrupt is the
// started program's to act on and does not end the caller. A platform that leaves the programs it
// starts to themselves returns 0 at once; an instance that names no started program gives 2.
int WaitForProgram(HINSTANCE instance);

#ifdef _WIN32
// Not a Windows 3.x call: libraries loaded from now on, late (by the system's own libraries as much
// as by LoadLibrary), come from the system folder only, never from the program's own folder or the
// current one, where a file planted beside a download would be found. The task start-up calls it
// first.
void LoadLibrariesFromSystemOnly();
#endif

// Returns a module handle of 32 or more, or an error below 32.
HINSTANCE LoadLibrary(const char* name);
FARPROC GetProcAddress(HINSTANCE module, const char* name);

// --- Catch and Throw -------------------------------------------------------------------------
// The one way out of a nest of calls: Throw unwinds to the context that Catch recorded in a
// function still running, and nothing on the way is destroyed, so no function in between may own
// a resource that only a destructor would release. What the platform itself has running in
// between (the modal loops of dialogs and message boxes) ends as it would have ended.

struct CATCHBUF {
    std::jmp_buf context;
    int modalLoops; // how many ran when Catch recorded the context
};
// Not an operation of its own: Catch's first half, which notes the platform's state in buffer
// and returns the context for Catch to record.
std::jmp_buf& PrepareCatch(CATCHBUF& buffer);
// Catch(buffer) records the calling function's context and returns 0; a later Throw(buffer,
// code) returns to it, and Catch then returns code. A macro, because the context recorded must
// be that of the function that calls Catch.
#define Catch(buffer) setjmp(::win::PrepareCatch(buffer))
// code is never 0.
[[noreturn]] void Throw(CATCHBUF& buffer, int code);

// --- Strings -------------------------------------------------------------------------------
// The array forms take their bound from the destination; the pointer forms take it as an
// argument. None writes past its bound, and every result is terminated (bound 0 writes nothing).

int lstrlen(const char* text);
int lstrcmpi(const char* a, const char* b);
char* lstrcpyn(char* destination, const char* source, size_t bound);
char* lstrcatn(char* destination, const char* source, size_t bound);
// Formats %s, %c, %d, %u, %x with flags '-' and '0' and a width; 'l' is accepted and changes
// nothing, since every number argument is 32 bits wide (int32_t or uint32_t, never a 64-bit long).
// Returns the length written.
int wvsprintfn(char* buffer, size_t bound, const char* format, va_list arguments);
int wsprintfn(char* buffer, size_t bound, const char* format, ...);

template <size_t N> char* lstrcpy(char (&destination)[N], const char* source) {
    return lstrcpyn(destination, source, N);
}
template <size_t N> char* lstrcat(char (&destination)[N], const char* source) {
    return lstrcatn(destination, source, N);
}
// Forwards to wsprintfn, so that the variadic prologue exists once, not once for each size.
template <size_t N, typename... Arguments>
int wsprintf(char (&buffer)[N], const char* format, Arguments... arguments) {
    return wsprintfn(buffer, N, format, arguments...);
}

} // namespace win
