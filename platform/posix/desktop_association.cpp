// The ZIP association on a desktop without WIN.INI: the XDG MIME associations.
#include "platform/posix/desktop_association.h"

#include <cstdlib>
#include <cstring>

#include "platform/kernel.h"
#include "platform/posix/posix_path.h"

namespace win::posix {

namespace {

constexpr char kZipType[] = "application/zip";
constexpr size_t kValueSize = 1024;

using Path = char[kMaxPosixPath];

// Calls visit(folder) for each folder of a colon-separated list, or of fallback when the variable
// is unset or empty; stops when visit returns true.
template <typename Visit> bool ForEachFolder(const char* variable, const char* fallback, Visit visit) {
    const char* list = getenv(variable);
    if (list == nullptr || list[0] == '\0') list = fallback;
    while (*list != '\0') {
        const char* end = strchr(list, ':');
        size_t length = end != nullptr ? static_cast<size_t>(end - list) : strlen(list);
        Path folder;
        if (length > 0 && length < sizeof folder) {
            memcpy(folder, list, length);
            folder[length] = '\0';
            if (visit(folder)) return true;
        }
        list += length;
        if (*list == ':') ++list;
    }
    return false;
}

// The user's folder: the variable, else HOME followed by suffix.
bool UserFolder(const char* variable, const char* suffix, Path& folder) {
    const char* value = getenv(variable);
    if (value != nullptr && value[0] != '\0') {
        lstrcpyn(folder, value, sizeof folder);
        return true;
    }
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0') return false;
    wsprintfn(folder, sizeof folder, "%s%s", home, suffix);
    return true;
}

bool ReadValue(const char* path, const char* section, const char* key, char* value, size_t bound) {
    FILE* file = fopen(path, "re");
    if (file == nullptr) return false;
    bool found = FindIniValue(file, section, key, value, bound);
    fclose(file);
    return found;
}

// Turns an Exec value into the association line: its program unquoted, then the rest as it stands.
bool ExecToLine(const char* exec, char* line, size_t bound) {
    // The value's own escapes (\s and the like) apply before the Exec quoting.
    char program[kValueSize];
    size_t length = 0;
    bool quoted = false;
    const char* p = exec;
    for (; *p != '\0' && (quoted || *p != ' '); ++p) {
        char c = *p;
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == '\\' && p[1] != '\0') {
            c = *++p;
            if (c == 's') c = ' ';
            else if (c == 't') c = '\t';
        }
        if (length + 1 >= sizeof program) return false;
        program[length++] = c;
    }
    program[length] = '\0';
    if (length == 0 || strpbrk(program, " \t") != nullptr) return false;
    while (*p == ' ') ++p;
    if (*p == '\0') lstrcpyn(line, program, bound);
    else wsprintfn(line, bound, "%s %s", program, p);
    return true;
}

// Looks the desktop file up in the data folders and turns its Exec line into the association.
bool ApplicationLine(const char* desktopId, char* line, size_t bound) {
    auto tryFolder = [&](const char* data) {
        Path file;
        char exec[kValueSize];
        wsprintfn(file, sizeof file, "%s/applications/%s", data, desktopId);
        return ReadValue(file, "Desktop Entry", "Exec", exec, sizeof exec) &&
               ExecToLine(exec, line, bound);
    };
    Path dataHome;
    if (UserFolder("XDG_DATA_HOME", "/.local/share", dataHome) && tryFolder(dataHome)) return true;
    return ForEachFolder("XDG_DATA_DIRS", "/usr/local/share:/usr/share", tryFolder);
}

// The first installed application of a list of desktop ids ("a.desktop;b.desktop;").
bool FirstApplication(char* list, char* line, size_t bound) {
    char* position;
    for (char* id = strtok_r(list, ";", &position); id != nullptr;
         id = strtok_r(nullptr, ";", &position))
        if (ApplicationLine(id, line, bound)) return true;
    return false;
}

bool FromList(const char* folder, const char* file, const char* section, char* line,
              size_t bound) {
    Path path;
    char value[kValueSize];
    wsprintfn(path, sizeof path, "%s/%s", folder, file);
    return ReadValue(path, section, kZipType, value, sizeof value) &&
           FirstApplication(value, line, bound);
}

// The mimeapps.list files of one folder: the current desktops' own ones first, then the common one.
bool FromMimeApps(const char* folder, char* line, size_t bound) {
    char desktops[256];
    const char* current = getenv("XDG_CURRENT_DESKTOP");
    lstrcpyn(desktops, current != nullptr ? current : "", sizeof desktops);
    char* position;
    for (char* desktop = strtok_r(desktops, ":", &position); desktop != nullptr;
         desktop = strtok_r(nullptr, ":", &position)) {
        char file[300];
        for (char* c = desktop; *c != '\0'; ++c)
            if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c + 32);
        wsprintfn(file, sizeof file, "%s-mimeapps.list", desktop);
        if (FromList(folder, file, "Default Applications", line, bound)) return true;
    }
    return FromList(folder, "mimeapps.list", "Default Applications", line, bound);
}

// Visits the configuration folders, then the applications folders of the data folders.
template <typename Visit> bool ForEachConfigFolder(Visit visit) {
    Path configHome;
    return (UserFolder("XDG_CONFIG_HOME", "/.config", configHome) && visit(configHome)) ||
           ForEachFolder("XDG_CONFIG_DIRS", "/etc/xdg", visit);
}

template <typename Visit> bool ForEachApplicationsFolder(Visit visit) {
    auto applications = [&](const char* data) {
        Path folder;
        wsprintfn(folder, sizeof folder, "%s/applications", data);
        return visit(folder);
    };
    Path dataHome;
    return (UserFolder("XDG_DATA_HOME", "/.local/share", dataHome) && applications(dataHome)) ||
           ForEachFolder("XDG_DATA_DIRS", "/usr/local/share:/usr/share", applications);
}

} // namespace

// Every mimeapps.list in order of precedence comes before the older defaults.list files, and those
// before the caches of installed applications.
bool DesktopZipAssociation(char* line, size_t bound) {
    auto mimeApps = [&](const char* folder) { return FromMimeApps(folder, line, bound); };
    auto defaults = [&](const char* folder) {
        return FromList(folder, "defaults.list", "Default Applications", line, bound);
    };
    auto cache = [&](const char* folder) {
        return FromList(folder, "mimeinfo.cache", "MIME Cache", line, bound);
    };
    return ForEachConfigFolder(mimeApps) || ForEachApplicationsFolder(mimeApps) ||
           ForEachApplicationsFolder(defaults) || ForEachApplicationsFolder(cache);
}

} // namespace win::posix
