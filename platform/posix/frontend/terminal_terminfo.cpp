// Reads the one capability the front end depends on from a compiled terminfo entry (term(5)): a
// header of six 16-bit little-endian counts, the names, the booleans, the numbers and the string
// offsets; cursor_address is string 10, and an offset of -1 or -2 means the terminal lacks it.
#include "platform/posix/frontend/terminal_terminfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace win::terminal {

namespace {

constexpr int kLegacyMagic = 0432;    // numbers of 16 bits
constexpr int kExtendedMagic = 01036; // numbers of 32 bits
constexpr int kCursorAddress = 10;
constexpr int kHeaderBytes = 12;

enum class Entry { kMissing, kHasCursorAddress, kLacksCursorAddress };

int Short(const unsigned char* bytes) {
    return static_cast<short>(bytes[0] | bytes[1] << 8);
}

// What the entry in file says; kMissing when there is none or it cannot be read.
Entry ReadEntry(const char* file) {
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Entry::kMissing;
    unsigned char bytes[4096];
    ssize_t length = read(fd, bytes, sizeof bytes);
    close(fd);
    if (length < kHeaderBytes) return Entry::kMissing;
    int magic = Short(bytes);
    if (magic != kLegacyMagic && magic != kExtendedMagic) return Entry::kMissing;
    int names = Short(bytes + 2), booleans = Short(bytes + 4), numbers = Short(bytes + 6),
        strings = Short(bytes + 8);
    if (names < 0 || booleans < 0 || numbers < 0 || strings < 0) return Entry::kMissing;
    if (strings <= kCursorAddress) return Entry::kLacksCursorAddress;
    // The numbers start on an even offset.
    long at = kHeaderBytes + names + booleans;
    at += at & 1;
    at += static_cast<long>(numbers) * (magic == kExtendedMagic ? 4 : 2);
    at += 2 * kCursorAddress;
    if (at + 2 > length) return Entry::kMissing;
    return Short(bytes + at) >= 0 ? Entry::kHasCursorAddress : Entry::kLacksCursorAddress;
}

// Looks for term's entry in folder, under its first letter or that letter's hex code.
Entry InFolder(const char* folder, size_t folderLength, const char* term) {
    if (folderLength == 0) return Entry::kMissing;
    char file[4096];
    auto first = static_cast<unsigned char>(term[0]);
    for (int hex = 0; hex < 2; ++hex) {
        int written = hex != 0 ? snprintf(file, sizeof file, "%.*s/%02x/%s",
                                          static_cast<int>(folderLength), folder, first, term)
                               : snprintf(file, sizeof file, "%.*s/%c/%s",
                                          static_cast<int>(folderLength), folder, first, term);
        if (written <= 0 || static_cast<size_t>(written) >= sizeof file) continue;
        Entry entry = ReadEntry(file);
        if (entry != Entry::kMissing) return entry;
    }
    return Entry::kMissing;
}

Entry InFolderList(const char* list, const char* term) {
    while (list != nullptr && *list != '\0') {
        const char* end = strchr(list, ':');
        size_t length = end != nullptr ? static_cast<size_t>(end - list) : strlen(list);
        Entry entry = InFolder(list, length, term);
        if (entry != Entry::kMissing) return entry;
        list = end != nullptr ? end + 1 : nullptr;
    }
    return Entry::kMissing;
}

Entry FindEntry(const char* term) {
    Entry entry = InFolderList(getenv("TERMINFO"), term);
    if (entry != Entry::kMissing) return entry;
    if (const char* home = getenv("HOME"); home != nullptr && *home != '\0') {
        char folder[4096];
        int written = snprintf(folder, sizeof folder, "%s/.terminfo", home);
        if (written > 0 && static_cast<size_t>(written) < sizeof folder)
            entry = InFolder(folder, static_cast<size_t>(written), term);
        if (entry != Entry::kMissing) return entry;
    }
    entry = InFolderList(getenv("TERMINFO_DIRS"), term);
    if (entry != Entry::kMissing) return entry;
    return InFolderList("/etc/terminfo:/lib/terminfo:/usr/share/terminfo", term);
}

} // namespace

bool CanAddressCursor(const char* term) {
    if (term == nullptr || *term == '\0') return true; // nothing to look up: taken as ANSI
    // A name that is a path would read a file of someone's choosing.
    if (strchr(term, '/') != nullptr || strcmp(term, "..") == 0) return false;
    Entry entry = FindEntry(term);
    if (entry == Entry::kMissing) return strcmp(term, "dumb") != 0;
    return entry == Entry::kHasCursorAddress;
}

} // namespace win::terminal
