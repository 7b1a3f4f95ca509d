// The DOS environment and the Windows directory.
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/kernel.h"
#include "platform/posix/text_file.h"

extern char** environ;

namespace win {

// Made once from the process environment, in the DOS layout: strings end to end, then an empty one.
const char* GetDOSEnvironment() {
    static char* block;
    if (block == nullptr) {
        size_t size = 1;
        for (char** entry = environ; *entry != nullptr; ++entry)
            size += strlen(*entry) + 1;
        block = static_cast<char*>(calloc(1, size));
        if (block == nullptr) return "\0";
        char* out = block;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            size_t length = strlen(*entry) + 1;
            memcpy(out, *entry, length);
            out += length;
        }
    }
    return block;
}

namespace {

// The home folder of the user in the password file (name:password:uid:gid:comment:home:shell), or
// "/" when the user has no line there. Read plainly: the C library's getpwuid would also ask name
// services, some 4 KB of the program for a process started without HOME.
const char* HomeInPasswordFile() {
    static char line[1024];
    char uid[16];
    wsprintf(uid, "%u", static_cast<unsigned>(getuid()));
    posix::TextFile file("/etc/passwd");
    while (file.NextLine(line, sizeof line)) {
        char* fields[7];
        unsigned count = 0;
        for (char* field = line; count < 7; ++field) {
            fields[count++] = field;
            field = strchr(field, ':');
            if (field == nullptr) break;
            *field = '\0';
        }
        if (count == 7 && strcmp(fields[2], uid) == 0) return fields[5];
    }
    return "/";
}

// HOME, as a shell takes it, else the account's home directory.
const char* HomeFolder() {
    const char* home = getenv("HOME");
    return home != nullptr && home[0] != '\0' ? home : HomeInPasswordFile();
}

} // namespace

// The user's home directory: the proposed folder without TEMP must be one the user can write.
UINT GetWindowsDirectory(char* buffer, UINT size) {
    const char* home = HomeFolder();
    size_t length = strlen(home);
    if (length + 1 > size) {
        if (size > 0) buffer[0] = '\0';
        return 0;
    }
    memcpy(buffer, home, length + 1);
    return static_cast<UINT>(length);
}

// "~user/" is left as it stands: only the user's own home is meant.
BOOL ExpandFolder(char* folder, UINT size) {
    if (folder[0] != '~' || (folder[1] != '/' && folder[1] != '\0')) return TRUE;
    const char* home = HomeFolder();
    size_t homeLength = strlen(home);
    // "~/x" under a home of "/" is "/x", not "//x".
    if (homeLength > 0 && home[homeLength - 1] == '/' && folder[1] == '/') --homeLength;
    size_t restLength = strlen(folder + 1);
    if (homeLength + restLength + 1 > size) return FALSE;
    memmove(folder + homeLength, folder + 1, restLength + 1);
    memcpy(folder, home, homeLength);
    return TRUE;
}

} // namespace win
