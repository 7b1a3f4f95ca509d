// WIN.INI: an INI file named by TARVEL_SFX_WIN_INI, else ~/.config/tarvel-sfx/win.ini. The ZIP
// association (section "extensions", key "zip") that no such file holds comes from the desktop.
#include <cstdlib>
#include <cstring>

#include "platform/common/ini_file.h"
#include "platform/kernel.h"
#include "platform/posix/desktop_association.h"
#include "platform/posix/text_file.h"

namespace win {

namespace {

// The profile's path into path; false when there is none to look at.
bool ProfilePath(char (&path)[1024]) {
    const char* named = getenv("TARVEL_SFX_WIN_INI");
    if (named != nullptr && named[0] != '\0') {
        lstrcpyn(path, named, sizeof path);
        return true;
    }
    const char* config = getenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    if (config != nullptr && config[0] != '\0')
        wsprintfn(path, sizeof path, "%s/tarvel-sfx/win.ini", config);
    else if (home != nullptr && home[0] != '\0')
        wsprintfn(path, sizeof path, "%s/.config/tarvel-sfx/win.ini", home);
    else
        return false;
    return true;
}

bool FindProfileValue(const char* section, const char* key, char* value, size_t bound) {
    char path[1024];
    if (!ProfilePath(path)) return false;
    posix::TextFile file(path);
    return file.IsOpen() && common::FindIniValue(file, section, key, value, bound);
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
