// Paths as this platform spells them: the separator it uses, the characters it takes as one, its
// drives, and the longest path and name its file calls take. The core builds and splits paths only
// through these, never through a literal separator. Names inside an archive are no platform's: the
// core reads '/' and '\' in them as separators wherever it runs.
#pragma once

namespace win {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
constexpr bool kHasDrives = true;
// The \\?\ form's 32767 UTF-16 units less the prefix and the terminator, here in bytes of UTF-8.
constexpr unsigned kLongestPath = 32762;
#else
constexpr char kPathSeparator = '/';
constexpr bool kHasDrives = false;
// PATH_MAX less its terminator (pinned against the system's value in platform/posix/).
constexpr unsigned kLongestPath = 4095;
#endif
// The longest name of one path component: NAME_MAX bytes on POSIX, 255 UTF-16 units on Windows'
// file systems.
constexpr unsigned kLongestName = 255;

// What the character that byte begins adds to a name's length as kLongestName counts it: a byte
// on POSIX; on Windows a UTF-16 unit, two for a character beyond U+FFFF, none for a byte that
// continues a character.
constexpr unsigned NameLengthOf(char byte) {
#ifdef _WIN32
    auto value = static_cast<unsigned char>(byte);
    return (value & 0xC0) == 0x80 ? 0 : value >= 0xF0 ? 2 : 1;
#else
    (void)byte;
    return 1;
#endif
}

// On POSIX only '/' separates: a '\' is an ordinary character of a name. Windows takes both.
constexpr bool IsPathSeparator(char c) {
    return c == kPathSeparator || (kHasDrives && c == '/');
}

// Not a Windows 3.x call: mends in place a name (one component of a target path: length bytes,
// not terminated, in a buffer with room for one byte more) that the platform's file system cannot
// hold as it stands; returns its length. POSIX holds every name; Windows is given the mended name
// that platform/common/windows_names.h describes.
unsigned MendName(char* name, unsigned length);

// A drive alone, such as "C:", names no folder that can be tested or made. No POSIX path is one.
constexpr bool IsBareDrive(const char* path) {
    return kHasDrives && path[0] != '\0' && path[1] == ':' && path[2] == '\0';
}

} // namespace win
