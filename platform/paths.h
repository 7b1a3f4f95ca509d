// Paths as this platform spells them: the separator it uses, the characters it takes as one, its
// drives, and the longest path and name its file calls take. The core builds and splits paths only
// through these, never through a literal separator. Names inside an archive are no platform's: the
// core reads '/' and '\' in them as separators wherever it runs.
#pragma once

namespace win {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
constexpr bool kHasDrives = true;
// The Windows 3.x buffers' 260 characters (MAX_PATH with its terminator is 260 on Win32: a path
// that long fails there, as it did).
constexpr unsigned kLongestPath = 260;
#else
constexpr char kPathSeparator = '/';
constexpr bool kHasDrives = false;
// PATH_MAX less its terminator (pinned against the system's value in platform/posix/).
constexpr unsigned kLongestPath = 4095;
#endif
// The longest name of one path component (NAME_MAX on POSIX; the same on Windows' file systems).
constexpr unsigned kLongestName = 255;

// On POSIX only '/' separates: a '\' is an ordinary character of a name. Windows takes both.
constexpr bool IsPathSeparator(char c) {
    return c == kPathSeparator || (kHasDrives && c == '/');
}

// A drive alone, such as "C:", names no folder that can be tested or made. No POSIX path is one.
constexpr bool IsBareDrive(const char* path) {
    return kHasDrives && path[0] != '\0' && path[1] == ':' && path[2] == '\0';
}

} // namespace win
