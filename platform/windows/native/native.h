// The Win32 side of the Windows platform, with neutral types.
//
// <windows.h> and the platform API (platform/*.h) share many names: MessageBox, SendMessage,
// GetProfileString, BOOL, HWND, TRUE. So no file includes both. The files of native/ include
// <windows.h> and this header and make the real calls; the relay files beside them include the
// platform API and this header and carry the program's 16-bit shapes across. Here a window, a
// module or a kernel object is an opaque pointer, texts are 8-bit in the code page each function
// names (OEM for paths given to the file system, ANSI for what is shown or started), and message
// parameters have the full width of Win32's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace native {

using Handle = void*; // HANDLE, HWND, HMODULE, HCURSOR
using WParam = uintptr_t;
using LParam = intptr_t;

// --- Files (paths in the OEM code page) ------------------------------------------------------
// Each returns the Win32 handle as a number, -1 on failure; Win32 handles fit in 32 bits.
int OpenForReading(const char* path);
int CreateForWriting(const char* path);
// The count moved, or -1 on failure.
long Read(int file, void* buffer, unsigned count);
long Write(int file, const void* buffer, unsigned count);
// origin 0 start, 1 current, 2 end; the new position or -1.
int64_t Seek(int file, int64_t offset, int origin);
bool Close(int file);
// Packed MS-DOS date and time, local time.
bool SetFileDosTime(int file, uint16_t date, uint16_t time);

// --- Folders and the DOS find (OEM paths) ----------------------------------------------------
constexpr unsigned kFoundDirectory = 0x10;
constexpr unsigned kFoundHidden = 0x02;
constexpr unsigned kFoundSystem = 0x04;
// The DOS attribute bits of an existing entry in attributes; false when there is none.
bool FindEntry(const char* path, unsigned* attributes);
// 0, or the DOS error code.
unsigned MakeFolder(const char* path);
unsigned ChangeFolder(const char* path);
void SelectDrive(unsigned drive); // 0 = A

// --- Memory ----------------------------------------------------------------------------------
void* LocalZeroed(size_t bytes);
void LocalRelease(void* block);
Handle GlobalZeroed(size_t bytes);
void* GlobalPin(Handle block);
void GlobalUnpin(Handle block);
void GlobalRelease(Handle block);
size_t GlobalBytes(Handle block);

// --- The process ----------------------------------------------------------------------------
// The module's path in the OEM code page; 0 when there is no such module or it does not fit.
size_t ModulePath(Handle module, char* buffer, size_t size);
// The modules loaded in the process, the program first; count is the room in modules. Returns
// how many there are.
size_t LoadedModules(Handle* modules, size_t count);
// Whether two paths (OEM) name the same file on disk, by volume and file index.
bool SameFile(const char* a, const char* b);
unsigned SetErrorMode(unsigned mode);
// The environment block in the ANSI code page (name=value strings, an empty one ends it); valid
// until the program ends.
const char* Environment();
// The Windows directory (ANSI); its length, 0 when it does not fit.
size_t WindowsFolder(char* buffer, size_t size);
// A value of WIN.INI (ANSI); false when the key is absent.
bool ProfileValue(const char* section, const char* key, char* buffer, size_t size);
// The command that opens a file of the type of extension (".zip") by the registry's
// associations, as "PROGRAM ARGUMENTS" with the program unquoted; false without one.
bool RegistryAssociation(const char* extension, char* buffer, size_t size);
// Starts commandLine (ANSI) with the show state: its first word names the program, found as
// FindProgram (program_search.h) says, never in the running program's own folder unless that is
// the current folder or on PATH. Returns 0 and the process in process, or the WinExec error code
// (2 file not found, 3 path not found, 5 access denied, 11 invalid program).
unsigned StartProgram(const char* commandLine, unsigned show, Handle* process);
// Waits for a started process to end; its exit code.
unsigned WaitForProgram(Handle process);
void ReleaseProgram(Handle process);
[[noreturn]] void EndProcess(unsigned code);

// --- Character sets ---------------------------------------------------------------------------
// source and destination may be the same buffer; length -1 runs to and includes the terminator.
void OemTextToAnsi(const char* source, char* destination, long length);
void AnsiTextToOem(const char* source, char* destination, long length);

// ANSI text as UTF-16 with its terminator; the units written, 0 when it does not fit.
size_t AnsiToUtf16(const char* text, uint16_t* out, size_t room);

// --- The look of the controls -------------------------------------------------------------------
// Turns the visual styles of the manifest that the program carries on or off for the windows
// made from then on.
bool ActivateVisualStyles();
void DeactivateVisualStyles();

} // namespace native
