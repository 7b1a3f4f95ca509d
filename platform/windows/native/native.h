// The Win32 side of the Windows platform, with neutral types.
//
// <windows.h> and the platform API (platform/*.h) share many names: MessageBox, SendMessage,
// GetProfileString, BOOL, HWND, TRUE. So no file includes both. The files of native/ include
// <windows.h> and this header and make the real calls; the relay files beside them include the
// platform API and this header and carry the program's 16-bit shapes across. Here a window, a
// module or a kernel object is an opaque pointer, texts are UTF-8 (the files of native/ turn them
// into Windows' UTF-16), and message parameters have the full width of Win32's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace native {

using Handle = void*; // HANDLE, HWND, HMODULE, HCURSOR
using WParam = uintptr_t;
using LParam = intptr_t;

// --- Files
// ---------------------------------------------------------------------------------------- Each
// returns the Win32 handle as a number, -1 on failure; Win32 handles fit in 32 bits.
int OpenForReading(const char* path);
// The running program's own file, opened for reading by the path Windows has for it.
int OpenOwnFile();
int CreateForWriting(const char* path);
// The count moved, or -1 on failure.
int64_t Read(int file, void* buffer, unsigned count);
int64_t Write(int file, const void* buffer, unsigned count);
// origin 0 start, 1 current, 2 end; the new position (the whole 64 bits of it) or -1.
int64_t Seek(int file, int64_t offset, int origin);
bool Close(int file);
// Times as FILETIME's value: 100-nanosecond ticks since 1601. A time that is null stays.
bool SetTimes(int file, const uint64_t* access, const uint64_t* write);
// The packed MS-DOS date and time on the local clock; false for a field out of its range.
bool DosTimeToLocal(uint16_t date, uint16_t time, uint64_t* local);
// The instant of a local time, with the zone's offset in force at that time.
bool LocalToUniversal(uint64_t local, uint64_t* universal);

// --- Folders and the DOS find ----------------------------------------------------------------
constexpr unsigned kFoundDirectory = 0x10;
constexpr unsigned kFoundHidden = 0x02;
constexpr unsigned kFoundSystem = 0x04;
constexpr unsigned kFoundReparsePoint = 0x400; // a symbolic link, a junction or a mount point
constexpr unsigned kFoundDevice = 0x40;
// The DOS attribute bits of an existing entry in attributes, with the two above; false when
// there is none. Links are not followed.
bool FindEntry(const char* path, unsigned* attributes);
// 0, or the DOS error code.
unsigned MakeFolder(const char* path);
unsigned ChangeFolder(const char* path);
void SelectDrive(unsigned drive); // 0 = A

// --- Folders held open, and the files made in them --------------------------------------------
// A folder that the program writes below is held open, so that nobody can rename or remove it
// meanwhile, under its absolute path (the \\?\ form) and the path Windows resolves it to.
struct Folder;
// The folder at path, through whatever links lead there; null when there is none.
Folder* OpenFolder(const char* path);
// The folder called name (one component) inside folder, never through a reparse point: null when
// name is missing, no folder, a reparse point, or resolves to anywhere but inside folder.
Folder* OpenSubfolder(Folder* folder, const char* name);
void CloseFolder(Folder* folder);
// The Win32 error of the last call that failed.
unsigned LastError();
// Why the latest file or folder to write into could not be made, opened or named, in words
// ("permission denied"); null after one that could, or where Windows gave no reason worth saying.
const char* CreateFailureReason();
// Sets the folder's last-write time (100-nanosecond ticks since 1601).
bool SetFolderTime(Folder* folder, uint64_t write);
// 0, or the DOS error code.
unsigned MakeSubfolder(Folder* folder, const char* name);
// FindEntry for name inside folder.
bool FindIn(Folder* folder, const char* name, unsigned* attributes);

// Creates, exclusively and never through a reparse point, a file under a temporary name of its
// own in folder, that is to become name; its handle, or -1. Until NameTemporary keeps it, it goes
// when its handle closes, however the process ends. At most two are open at once.
int CreateTemporary(Folder* folder, const char* name);
enum class Named { kDone, kCloseFailed, kNameFailed, kNameTaken };
// Closes the file and only then gives it its name: with replace, in place of a file that stands
// there; without, only where nothing does (else kNameTaken). After a failure nothing is left of
// it.
Named NameTemporary(int file, bool replace);
// Closes the file and removes it.
void DropTemporary(int file);
// From here on Ctrl+C, Ctrl+Break or the console closing ends the program with 130, and no file
// open under a temporary name stays behind.
void CatchInterruptions();

// Which file on disk a path leads to, links followed: the volume and the file index.
struct FileIdentity {
    uint32_t volume, indexHigh, indexLow;
    bool operator==(const FileIdentity&) const = default;
};
bool IdentityOf(const char* path, FileIdentity* identity);
bool IdentityIn(Folder* folder, const char* name, FileIdentity* identity);

// --- Memory ----------------------------------------------------------------------------------
void* LocalZeroed(size_t bytes);
void LocalRelease(void* block);
Handle GlobalZeroed(size_t bytes);
void* GlobalPin(Handle block);
void GlobalUnpin(Handle block);
void GlobalRelease(Handle block);
size_t GlobalBytes(Handle block);

// --- The process ----------------------------------------------------------------------------
// The module's path; 0 when there is no such module or it does not fit.
size_t ModulePath(Handle module, char* buffer, size_t size);
// The modules loaded in the process, the program first; count is the room in modules. Returns
// how many there are.
size_t LoadedModules(Handle* modules, size_t count);
// The identity of the module's file.
bool ModuleIdentity(Handle module, FileIdentity* identity);
unsigned SetErrorMode(unsigned mode);
// Lets libraries that are loaded from now on come from the system folder only, never from the
// program's own folder or the current one, where a file planted beside a download would be found.
void SearchSystemFolderOnly();
// The environment block (name=value strings, an empty one ends it); valid until the program ends.
const char* Environment();
// Expands, in place in size bytes, the environment references (%NAME%) of folder and a leading
// "~" before a separator or alone (the user's profile folder); false, with folder unchanged,
// when the result does not fit.
bool ExpandFolder(char* folder, size_t size);
// The Windows directory; its length, 0 when it does not fit.
size_t WindowsFolder(char* buffer, size_t size);
// A value of WIN.INI; false when the key is absent.
bool ProfileValue(const char* section, const char* key, char* buffer, size_t size);
// The command that opens a file of the type of extension (".zip") by the registry's
// associations, as "PROGRAM ARGUMENTS" with the program unquoted; false without one.
bool RegistryAssociation(const char* extension, char* buffer, size_t size);
// Starts commandLine with the show state: its first word names the program, found as
// FindProgram (program_search.h) says, never in the running program's own folder unless that is
// the current folder or on PATH. Returns 0 and the process in process, or the WinExec error code
// (2 file not found, 3 path not found, 5 access denied, 11 invalid program).
unsigned StartProgram(const char* commandLine, unsigned show, Handle* process);
// Waits for a started process to end; its exit code.
unsigned WaitForProgram(Handle process);
void ReleaseProgram(Handle process);
[[noreturn]] void EndProcess(unsigned code);

// --- The command line ----------------------------------------------------------------------
// Text to standard output or error (which: Win32's STD_OUTPUT_HANDLE or STD_ERROR_HANDLE); see
// platform/console.h.
void WriteStandard(unsigned long which, const char* text);
// Whether the stream goes anywhere: handed over by the parent, or to the parent's console.
bool HasStandard(unsigned long which);
// The width of the console that the stream shows on; 0 when it is not a console.
int StandardColumns(unsigned long which);
// The program's command line split as Windows programs split theirs, the program's name first;
// null without memory. Lives until the program ends.
char** CommandWords(int* count);

// --- Text ---------------------------------------------------------------------------------------
// Text as UTF-16 with its terminator; the units written, 0 when it does not fit.
size_t TextToUtf16(const char* text, uint16_t* out, size_t room);

// --- The look of the controls -------------------------------------------------------------------
// Turns the visual styles of the manifest that the program carries on or off for the windows
// made from then on.
bool ActivateVisualStyles();
void DeactivateVisualStyles();

} // namespace native
