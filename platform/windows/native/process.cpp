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

bool ExpandFolder(char* folder, size_t size) {
    wchar_t wide[kWidePath], expanded[kWidePath];
    if (!ToWide(folder, wide, kWidePath)) return false;
    DWORD length = ExpandEnvironmentStringsW(wide, expanded, kWidePath);
    if (length == 0 || length > kWidePath) return false;
    bool home =
        expanded[0] == L'~' && (expanded[1] == 0 || expanded[1] == L'\\' || expanded[1] == L'/');
    if (home) {
        DWORD profile = GetEnvironmentVariableW(L"USERPROFILE", wide, kWidePath);
        if (profile == 0 || profile + wcslen(expanded) >= kWidePath) return false;
        wcscpy(wide + profile, expanded + 1);
        wcscpy(expanded, wide);
    }
    char text[kWidePath];
    if (FromWide(expanded, text, sizeof text) < 0 || strlen(text) + 1 > size) return false;
    strcpy(folder, text);
    return true;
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

// A string value (the key's default for a null name), REG_EXPAND_SZ expanded, into value (size
// units); false without one that is not empty.
bool StringValue(HKEY root, const wchar_t* key, const wchar_t* name, wchar_t* value, DWORD size) {
    wchar_t raw[1024];
    DWORD bytes = sizeof raw;
    DWORD type = 0;
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type,
                     raw, &bytes) != ERROR_SUCCESS)
        return false;
    if (type == REG_EXPAND_SZ) {
        DWORD length = ExpandEnvironmentStringsW(raw, value, size);
        if (length == 0 || length > size) return false;
    } else {
        if (wcslen(raw) >= size) return false;
        wcscpy(value, raw);
    }
    return value[0] != 0;
}

// The extension's file type: the one the user chose in Explorer, else the classes' own.
bool FileType(const wchar_t* extension, wchar_t* type, DWORD size) {
    wchar_t choice[128] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";
    if (wcslen(choice) + wcslen(extension) + 12 >= 128) return false;
    wcscat(choice, extension);
    wcscat(choice, L"\\UserChoice");
    return StringValue(HKEY_CURRENT_USER, choice, L"ProgId", type, size) ||
           StringValue(HKEY_CLASSES_ROOT, extension, nullptr, type, size);
}

// Explorer opens an archive as a folder by running it, and the self-extracting file would run
// itself again.
bool IsExplorer(const wchar_t* program) {
    const wchar_t* name = program;
    for (const wchar_t* p = program; *p != 0; ++p)
        if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
    return lstrcmpiW(name, L"explorer.exe") == 0 || lstrcmpiW(name, L"explorer") == 0;
}

} // namespace

// The file type's open command, as Windows reads it: "\"C:\\Program Files\\Arc\\arc.exe\" \"%1\""
// stays as it is, with a program path of blanks in quotes; one without blanks loses its quotes.
bool RegistryAssociation(const char* extension, char* buffer, size_t size) {
    wchar_t wideExtension[32], type[256], key[300], command[1024];
    if (!ToWide(extension, wideExtension, 32) || !FileType(wideExtension, type, 256)) return false;
    if (wcslen(type) + 20 >= 300) return false;
    wcscpy(key, type);
    wcscat(key, L"\\shell\\open\\command");
    if (!StringValue(HKEY_CLASSES_ROOT, key, nullptr, command, 1024)) return false;
    wchar_t line[1024 + 2];
    const wchar_t* p = command;
    bool quoted = *p == L'"';
    if (quoted) ++p;
    size_t length = 1; // behind room for a quote
    for (; *p != 0 && (quoted ? *p != L'"' : *p != L' '); ++p)
        line[length++] = *p;
    if (quoted && *p == L'"') ++p;
    line[length] = 0;
    if (length == 1 || IsExplorer(line + 1)) return false;
    bool blank = wcschr(line + 1, L' ') != nullptr;
    if (blank) {
        line[0] = L'"';
        line[length++] = L'"';
    }
    wcscpy(line + length, p);
    return FromWide(blank ? line : line + 1, buffer, size) >= 0;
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
