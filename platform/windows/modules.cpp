// Modules: the program is module 1, the other modules loaded in the process follow in the order
// Windows lists them. A module is found by the identity of its file (its volume and file index),
// whatever the path's spelling.
#include "platform/kernel.h"
#include "platform/windows/held_folders.h"
#include "platform/windows/native/native.h"

namespace win {

namespace {

constexpr int kMaxModules = 256;

// The module handed out as number (1 the program); 0 when there is none.
native::Handle ModuleByNumber(HMODULE number) {
    native::Handle modules[kMaxModules];
    size_t count = native::LoadedModules(modules, kMaxModules);
    if (number == kProgramInstance) return count > 0 ? modules[0] : nullptr;
    return number >= 1 && number <= count ? modules[number - 1] : nullptr;
}

// The files of the loaded modules as GetModuleHandle last read them. The program loads no module
// while it unzips, so the lookups of a run's entries, one each, compare with these instead of
// opening every module's file again.
struct ModuleFile {
    native::FileIdentity identity;
    HMODULE module;
};
ModuleFile moduleFiles[kMaxModules];
int keptModules = -1; // -1 until read

void ReadModuleFiles() {
    native::Handle modules[kMaxModules];
    size_t count = native::LoadedModules(modules, kMaxModules);
    keptModules = 0;
    for (size_t i = 0; i < count && i < kMaxModules; ++i)
        if (native::ModuleIdentity(modules[i], &moduleFiles[keptModules].identity))
            moduleFiles[keptModules++].module = static_cast<HMODULE>(i + 1);
}

HMODULE ModuleOfFile(const native::FileIdentity& wanted) {
    if (keptModules < 0) ReadModuleFiles();
    for (int i = 0; i < keptModules; ++i)
        if (moduleFiles[i].identity == wanted) return moduleFiles[i].module;
    return 0;
}

} // namespace

int GetModuleFileName(HMODULE module, char* buffer, int size) {
    if (size <= 0) return 0;
    buffer[0] = '\0';
    native::Handle found = ModuleByNumber(module);
    if (found == nullptr) return 0;
    return static_cast<int>(native::ModulePath(found, buffer, static_cast<size_t>(size)));
}

// The modules are read anew.
HMODULE GetModuleHandle(const char* name) {
    native::FileIdentity wanted;
    if (!native::IdentityOf(name, &wanted)) return 0;
    ReadModuleFiles();
    return ModuleOfFile(wanted);
}

// The modules are those GetModuleHandle read last.
HMODULE GetModuleHandleIn(HFOLDER folder, const char* name) {
    native::Folder* held = windows::HeldFolder(folder);
    native::FileIdentity wanted;
    return held != nullptr && native::IdentityIn(held, name, &wanted) ? ModuleOfFile(wanted) : 0;
}

// Windows 95 reports itself as 3.95, so the in-use test runs.
DWORD GetVersion() {
    return 0x5F03;
}

UINT SetErrorMode(UINT mode) {
    return static_cast<UINT>(native::SetErrorMode(mode));
}

} // namespace win
