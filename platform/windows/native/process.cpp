// The process: its modules, error mode, environment, the Windows directory, WIN.INI and the
// registry's associations, and starting other programs.
#include "platform/windows/native/native.h"
#include "platform/windows/native/program_search.h"
#include "platform/windows/native/win32.h"

#include <psapi.h>

namespace native {

size_t ModulePath(Handle module, char* buffer, size_t size) {
    wchar_t wide[kWidePath];
    DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), wide, kWidePath);
    if (length == 0 || length >= kWidePath) return 0;
    long bytes = FromWide(wide, buffer, size);
    return bytes < 0 ? 0 : static_cast<size_t>(bytes);
}

size_t LoadedModules(Handle* modules, size_t count) {
    HMODULE found[256];
    DWORD bytes = 0;
    if (!K32EnumProcessModules(GetCurrentProcess(), found, sizeof found, &bytes)) return 0;
    size_t total = bytes / sizeof(HMODULE);
    if (total > sizeof found / sizeof found[0]) total = sizeof found / sizeof found[0];
    for (size_t i = 0; i < total && i < count; ++i)
        modules[i] = found[i];
    return total;
}

bool ModuleIdentity(Handle module, FileIdentity* identity) {
    wchar_t path[kWidePath];
    DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), path, kWidePath);
    return length != 0 && length < kWidePath && IdentityAt(path, identity);
}

// SetDefaultDllDirectories came with an update of Windows 7, so it is looked up; without it, the
// current folder at least leaves the search.
void SearchSystemFolderOnly() {
    using SetDefault = BOOL(WINAPI*)(DWORD);
    auto setDefault = reinterpret_cast<SetDefault>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefault == nullptr || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}

unsigned SetErrorMode(unsigned mode) {
    return ::SetErrorMode(mode);
}

// Made once from the wide block.
const char* Environment() {
    static char* block;
    if (block != nullptr) return block;
    wchar_t* wide = GetEnvironmentStringsW();
    if (wide == nullptr) return "\0";
    const wchar_t* end = wide;
    while (*end != 0)
        end += wcslen(end) + 1;
    int units = static_cast<int>(end - wide) + 1;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, units, nullptr, 0, nullptr, nullptr);
    block = static_cast<char*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, bytes + 1));
    if (block != nullptr)
        WideCharToMultiByte(CP_UTF8, 0, wide, units, block, bytes, nullptr, nullptr);
    FreeEnvironmentStringsW(wide);
    return block != nullptr ? block : "\0";
}

size_t WindowsFolder(char* buffer, size_t size) {
    wchar_t wide[kWidePath];
    UINT length = GetWindowsDirectoryW(wide, kWidePath);
    if (length == 0 || length >= kWidePath) return 0;
    long bytes = FromWide(wide, buffer, size);
    return bytes < 0 ? 0 : static_cast<size_t>(bytes);
}

bool ProfileValue(const char* section, const char* key, char* buffer, size_t size) {
    static const wchar_t kAbsent[] = L"\x01"; // no value of WIN.INI is this
    wchar_t wideSection[64], wideKey[64], value[1024];
    if (!ToWide(section, wideSection, 64) || !ToWide(key, wideKey, 64)) return false;
    DWORD length = GetProfileStringW(wideSection, wideKey, kAbsent, value, 1024);
    if (length == 1 && value[0] == kAbsent[0]) return false;
    FromWide(value, buffer, size, true);
    return true;
}

namespace {

// The default value of a key below HKEY_CLASSES_ROOT; an expandable string comes expanded.
bool ClassesValue(const wchar_t* key, wchar_t* value, DWORD size) {
    DWORD bytes = size * sizeof(wchar_t);
    DWORD type = 0;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key, nullptr, RRF_RT_REG_SZ, &type, value, &bytes) !=
        ERROR_SUCCESS)
        return false;
    return value[0] != 0;
}

} // namespace

// The extension's file type, then that type's open command: "\"C:\\Program\\arc.exe\" \"%1\""
// becomes "C:\Program\arc.exe \"%1\"". A program path with a blank in it cannot take that form
// (the first blank ends the program) and counts as none.
bool RegistryAssociation(const char* extension, char* buffer, size_t size) {
    wchar_t wideExtension[32], type[256], key[300], command[1024];
    if (!ToWide(extension, wideExtension, 32)) return false;
    if (!ClassesValue(wideExtension, type, 256)) return false;
    if (wcslen(type) + 20 >= 300) return false;
    wcscpy(key, type);
    wcscat(key, L"\\shell\\open\\command");
    if (!ClassesValue(key, command, 1024)) return false;
    wchar_t line[1024];
    const wchar_t* p = command;
    size_t length = 0;
    if (*p == L'"') {
        for (++p; *p != 0 && *p != L'"'; ++p) {
            if (*p == L' ') return false;
            line[length++] = *p;
        }
        if (*p == L'"') ++p;
    }
    while (*p != 0 && length + 1 < 1024)
        line[length++] = *p++;
    line[length] = 0;
    return FromWide(line, buffer, size) >= 0;
}

namespace {

unsigned StartError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return 2;
    case ERROR_PATH_NOT_FOUND:
        return 3;
    case ERROR_BAD_EXE_FORMAT:
        return 11;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return 0;
    default:
        return 5;
    }
}

} // namespace

// The program is found here (FindProgram), not by CreateProcess, whose search would begin in the
// running program's own folder; the command line goes to it unchanged.
unsigned StartProgram(const char* commandLine, unsigned show, Handle* process) {
    static wchar_t line[32768];
    if (!ToWide(commandLine, line, 32768)) return 0;
    wchar_t program[kWidePath];
    if (!FindProgram(line, program, kWidePath)) return StartError(ERROR_FILE_NOT_FOUND);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(program, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        return StartError(GetLastError());
    CloseHandle(started.hThread);
    *process = started.hProcess;
    return 0;
}

unsigned WaitForProgram(Handle process) {
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
}

void ReleaseProgram(Handle process) {
    CloseHandle(process);
}

void EndProcess(unsigned code) {
    ExitProcess(code);
}

} // namespace native
