// Reads the one capability the front end depends on from a compiled terminfo entry (term(5)): a
// header of six 16-bit little-endian counts, the names, the booleans, the numbers and the string
// offsets; cursor_address is string 10, and an offset of -1 or -2 means the terminal lacks it.
#include "platform/posix/frontend/terminal_terminfo.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/kernel.h"

namespace win::terminal {

namespace {

constexpr int kLegacyMagic = 0432;    // numbers of 16 bits
constexpr int kExtendedMagic = 01036; // numbers of 32 bits
constexpr int kCursorAddress = 10;
constexpr int kHeaderBytes = 12;
constexpr int kMissing = -1; // no entry, or none that can be read

int Short(const unsigned char* bytes) {
    return static_cast<short>(bytes[0] | bytes[1] << 8);
}

// 1 when the entry in file has cursor_address, 0 when it lacks it, kMissing.
int ReadEntry(const char* file) {
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kMissing;
    unsigned char bytes[4096];
    ssize_t length = read(fd, bytes, sizeof bytes);
    close(fd);
    if (length < kHeaderBytes) return kMissing;
    int magic = Short(bytes);
    if (magic != kLegacyMagic && magic != kExtendedMagic) return kMissing;
    int names = Short(bytes + 2), booleans = Short(bytes + 4), numbers = Short(bytes + 6),
        strings = Short(bytes + 8);
    if (names < 0 || booleans < 0 || numbers < 0) return kMissing;
    if (strings <= kCursorAddress) return 0;
    // The numbers start on an even offset.
    long at = kHeaderBytes + names + booleans;
    at += (at & 1) + static_cast<long>(numbers) * (magic == kExtendedMagic ? 4 : 2);
    at += 2 * kCursorAddress;
    if (at + 2 > length) return kMissing;
    return Short(bytes + at) >= 0 ? 1 : 0;
}

// Looks for term's entry under folder (if it is set), in the subfolder of its first letter.
int InFolder(const char* folder, const char* suffix, const char* term) {
    if (folder == nullptr || *folder == '\0') return kMissing;
    char file[4096];
    int length = win::wsprintfn(file, sizeof file, "%s%s/%c/%s", folder, suffix, term[0], term);
    return length + 1 < static_cast<int>(sizeof file) ? ReadEntry(file) : kMissing;
}

constexpr char kSystemFolders[] = "/etc/terminfo:/lib/terminfo:/usr/share/terminfo";

// Looks in each folder of list, separated by ':'; an empty one stands for the system's.
int InFolders(const char* list, const char* term) {
    int entry = kMissing;
    for (const char* next = list; next != nullptr && entry == kMissing;) {
        const char* end = strchr(next, ':');
        size_t length = end != nullptr ? static_cast<size_t>(end - next) : strlen(next);
        char folder[4096];
        if (length < sizeof folder) {
            lstrcpyn(folder, next, length + 1);
            entry = length > 0 ? InFolder(folder, "", term) : InFolders(kSystemFolders, term);
        }
        next = end != nullptr ? end + 1 : nullptr;
    }
    return entry;
}

} // namespace

bool CanAddressCursor(const char* term) {
    if (term == nullptr || *term == '\0') return true; // nothing to look up: taken as ANSI
    // A name that is a path would read a file of someone's choosing.
    if (strchr(term, '/') != nullptr || term[0] == '.') return false;
    int entry = InFolder(getenv("TERMINFO"), "", term);
    if (entry == kMissing) entry = InFolder(getenv("HOME"), "/.terminfo", term);
    if (entry == kMissing) entry = InFolders(getenv("TERMINFO_DIRS"), term);
    if (entry == kMissing) entry = InFolders(kSystemFolders, term);
    if (entry == kMissing) return strcmp(term, "dumb") != 0;
    return entry == 1;
}

} // namespace win::terminal
