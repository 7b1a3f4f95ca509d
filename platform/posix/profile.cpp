// WIN.INI: an INI file named by TARVEL_SFX_WIN_INI, else ~/.config/tarvel-sfx/win.ini. The ZIP
// association (section "extensions", key "zip") that no such file holds comes from the desktop.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/common/ini_file.h"
#include "platform/kernel.h"
#include "platform/posix/desktop_association.h"

namespace win {

namespace {

bool OpenProfile(FILE** file) {
    const char* named = getenv("TARVEL_SFX_WIN_INI");
    if (named != nullptr && named[0] != '\0') {
        *file = fopen(named, "re");
        return *file != nullptr;
    }
    char path[1024];
    const char* config = getenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    if (config != nullptr && config[0] != '\0')
        wsprintfn(path, sizeof path, "%s/tarvel-sfx/win.ini", config);
    else if (home != nullptr && home[0] != '\0')
        wsprintfn(path, sizeof path, "%s/.config/tarvel-sfx/win.ini", home);
    else
        return false;
    *file = fopen(path, "re");
    return *file != nullptr;
}

bool FindProfileValue(const char* section, const char* key, char* value, size_t bound) {
    FILE* file;
    if (!OpenProfile(&file)) return false;
    bool found = common::FindIniValue(file, section, key, value, bound);
    fclose(file);
    return found;
}

} // namespace

int GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                     int size) {
    if (size <= 0) return 0;
    size_t bound = static_cast<size_t>(size);
    bool found = FindProfileValue(section, key, buffer, bound);
    if (!found && lstrcmpi(section, "extensions") == 0 && lstrcmpi(key, "zip") == 0)
        found = posix::DesktopZipAssociation(buffer, bound);
    if (!found) lstrcpyn(buffer, defaultValue, bound);
    return lstrlen(buffer);
}

} // namespace win
