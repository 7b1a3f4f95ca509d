// WIN.INI by Windows' own profile calls. The ZIP association (section "extensions", key "zip")
// that WIN.INI does not hold comes from the registry's association of ".zip", in the line form
// that WIN.INI's [Extensions] entries have ("PROGRAM ^.ZIP" there; "PROGRAM ARGUMENTS" here,
// since only the program counts).
#include "platform/kernel.h"
#include "platform/windows/native/native.h"

namespace win {

int GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                     int size) {
    if (size <= 0) return 0;
    size_t bound = static_cast<size_t>(size);
    bool found = native::ProfileValue(section, key, buffer, bound);
    if (!found && lstrcmpi(section, "extensions") == 0 && lstrcmpi(key, "zip") == 0)
        found = native::RegistryAssociation(".zip", buffer, bound);
    if (!found) lstrcpyn(buffer, defaultValue, bound);
    return lstrlen(buffer);
}

} // namespace win
