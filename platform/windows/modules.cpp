// Modules: the program is module 1, the other modules loaded in the process follow in the order
// Windows lists them. A module is found by the identity of its file, whatever the path's spelling.
#include "platform/kernel.h"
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

} // namespace

int GetModuleFileName(HMODULE module, char* buffer, int size) {
    if (size <= 0) return 0;
    buffer[0] = '\0';
    native::Handle found = ModuleByNumber(module);
    if (found == nullptr) return 0;
    return static_cast<int>(native::ModulePath(found, buffer, static_cast<size_t>(size)));
}

HMODULE GetModuleHandle(const char* name) {
    native::Handle modules[kMaxModules];
    size_t count = native::LoadedModules(modules, kMaxModules);
    for (size_t i = 0; i < count && i < kMaxModules; ++i) {
        char path[260];
        if (native::ModulePath(modules[i], path, sizeof path) != 0 && native::SameFile(path, name))
            return static_cast<HMODULE>(i + 1);
    }
    return 0;
}

// Windows 95 reports itself as 3.95, so the in-use test runs.
DWORD GetVersion() {
    return 0x5F03;
}

UINT SetErrorMode(UINT mode) {
    return static_cast<UINT>(native::SetErrorMode(mode));
}

} // namespace win
