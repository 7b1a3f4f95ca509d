// The ZIP association on a desktop without WIN.INI: the XDG MIME associations.
#include "platform/posix/desktop_association.h"

#include <cstdlib>
#include <cstring>

#include "platform/common/ini_file.h"
#include "platform/kernel.h"
#include "platform/posix/posix_path.h"
#include "platform/posix/text_file.h"

namespace win::posix {

namespace {

constexpr size_t kValueSize = 1024;
constexpr size_t kFoldersSize = 4096;

using Path = char[kMaxPosixPath];

// "USER:SYSTEM": the user's folder (its variable, else HOME with suffix; none without HOME), then
// the system's list (its variable, else the default).
void Folders(char (&list)[kFoldersSize], const char* userVariable, const char* homeSuffix,
             const char* systemVariable, const char* systemDefault) {
    const char* user = getenv(userVariable);
    if (user == nullptr || user[0] == '\0') {
        user = getenv("HOME");
        if (user == nullptr || user[0] == '\0') user = homeSuffix = "";
    } else {
        homeSuffix = "";
    }
    const char* system = getenv(systemVariable);
    if (system == nullptr || system[0] == '\0') system = systemDefault;
    wsprintfn(list, sizeof list, "%s%s:%s", user, homeSuffix, system);
}

// Cuts the next item of a separated list out of the text at cursor, in place; null at the end.
char* NextItem(char*& cursor, char separator) {
    while (*cursor == separator)
        ++cursor;
    if (*cursor == '\0') return nullptr;
    char* item = cursor;
    while (*cursor != '\0' && *cursor != separator)
        ++cursor;
    if (*cursor != '\0') *cursor++ = '\0';
    return item;
}

// What a search does with a value it found: true when the value serves.
using Accept = bool (*)(char* value, void* context);

// Reads key in section of the file folder/name, for each folder of a colon-separated list in turn,
// until accept takes a value.
bool Search(const char* folders, const char* name, const char* section, const char* key,
            Accept accept, void* context) {
    char copy[kFoldersSize];
    lstrcpyn(copy, folders, sizeof copy);
    char* cursor = copy;
    while (char* folder = NextItem(cursor, ':')) {
        Path path;
        char value[kValueSize];
        wsprintfn(path, sizeof path, "%s/%s", folder, name);
        TextFile file(path);
        if (!file.IsOpen()) continue;
        bool found = common::FindIniValue(file, section, key, value, sizeof value);
        if (found && accept(value, context)) return true;
    }
    return false;
}

// Turns an Exec value into the association line: its program unquoted (with the value's \s and
// the quoting's backslash escapes undone), then the rest of the value as it stands.
bool ExecToLine(const char* exec, char* line, size_t bound) {
    char program[kValueSize];
    size_t length = 0;
    bool quoted = false, blank = false;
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
        }
        if (length + 1 >= sizeof program) return false;
        blank = blank || c == ' ' || c == '\t';
        program[length++] = c;
    }
    program[length] = '\0';
    if (length == 0 || blank) return false;
    while (*p == ' ')
        ++p;
    wsprintfn(line, bound, *p != '\0' ? "%s %s" : "%s", program, p);
    return true;
}

struct Wanted {
    char applications[kFoldersSize]; // "A/applications:B/applications:..."
    char* line;
    size_t bound;
};

bool UsableExec(char* exec, void* context) {
    auto* wanted = static_cast<Wanted*>(context);
    return ExecToLine(exec, wanted->line, wanted->bound);
}

// The first installed application of a list of desktop ids ("a.desktop;b.desktop;").
bool InstalledApplication(char* ids, void* context) {
    auto* wanted = static_cast<Wanted*>(context);
    char* cursor = ids;
    while (char* id = NextItem(cursor, ';'))
        if (Search(wanted->applications, id, "Desktop Entry", "Exec", UsableExec, wanted))
            return true;
    return false;
}

} // namespace

// Every mimeapps.list in order of precedence (the user's configuration, the system's, then those
// of the data folders) comes before the caches of installed applications.
bool DesktopZipAssociation(char* line, size_t bound) {
    Wanted wanted;
    wanted.line = line;
    wanted.bound = bound;
    char config[kFoldersSize], data[kFoldersSize];
    Folders(config, "XDG_CONFIG_HOME", "/.config", "XDG_CONFIG_DIRS", "/etc/xdg");
    Folders(data, "XDG_DATA_HOME", "/.local/share", "XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    wanted.applications[0] = '\0';
    char* cursor = data;
    while (char* folder = NextItem(cursor, ':')) {
        int length = lstrlen(wanted.applications);
        wsprintfn(wanted.applications + length, sizeof wanted.applications - length,
                  "%s/applications:", folder);
    }
    constexpr char kZip[] = "application/zip";
    return Search(config, "mimeapps.list", "Default Applications", kZip, InstalledApplication,
                  &wanted) ||
           Search(wanted.applications, "mimeapps.list", "Default Applications", kZip,
                  InstalledApplication, &wanted) ||
           Search(wanted.applications, "mimeinfo.cache", "MIME Cache", kZip, InstalledApplication,
                  &wanted);
}

} // namespace win::posix
