/*
 * Judges entry names by the paths they would become when unpacked: names to refuse, names too
 * long, entries that cannot exist side by side, and names that Windows changes or merges. Most
 * checks compare paths built by MadePath or WindowsPath rather than the raw names, so that two
 * spellings of one path count as one. An empty string means that nothing was found; otherwise the
 * first problem met is returned. The checks for conflicts and case expect the whole list of names,
 * since they compare each with those before it.
 */
#include "tools/sfxmake/entry_names.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <map>

#include "platform/common/utf8.h"
#include "platform/common/windows_names.h"

namespace sfxmake {

namespace {

constexpr size_t kLinuxLongestPath = 4095;     // PATH_MAX less the terminator
constexpr size_t kLinuxLongestComponent = 255; // NAME_MAX
// The \\?\ form's 32767 UTF-16 units less the prefix and the terminator, in bytes of UTF-8 as the
// program holds its paths; 255 UTF-16 units of a name, as Windows' file systems hold them.
constexpr size_t kWindowsLongestPath = 32762;
constexpr size_t kWindowsLongestComponent = 255;

// A backslash separates components for both program kinds, so "a\b" and "a/b" make the same path.
bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The name's components, in order.
std::vector<std::string> Components(const std::string& name) {
    std::vector<std::string> components;
    size_t start = 0;
    // Empty components are kept, and the step past the end adds the last one: "a//b/" gives "a",
    // "", "b", "". Even an empty name yields one component, so the result always has a back().
    for (size_t at = 0; at <= name.size(); ++at) {
        if (at < name.size() && !IsSeparator(name[at])) continue;
        components.push_back(name.substr(start, at - start));
        start = at + 1;
    }
    return components;
}

// The path the program makes from a name: empty and "." components dropped, '/' between.
std::string MadePath(const std::string& name) {
    std::string path;
    for (const std::string& component : Components(name)) {
        if (component.empty() || component == ".") continue;
        if (!path.empty()) path += '/';
        path += component;
    }
    return path;
}

std::string Entry(const std::string& name) {
    return "entry \"" + name + "\"";
}

// The path the program makes from a name, each component as Windows gets it.
std::string WindowsPath(const std::string& name) {
    std::string path;
    for (const std::string& component : Components(MadePath(name))) {
        std::string mended = component + '\0'; // room for a '_' in front
        // The name is mended in place, and the returned length, not the buffer's, says how much of
        // it to append; a spare byte that was not needed stays out of the path.
        auto length =
            win::common::MendWindowsName(mended.data(), static_cast<unsigned>(component.size()));
        if (!path.empty()) path += '/';
        path.append(mended, 0, length);
    }
    return path;
}

// Upper case as Unicode has it where the C library knows a UTF-8 locale, else for ASCII.
std::string Upper(const std::string& text) {
    // Created on the first call and kept for the life of the process, so later calls share it. If
    // it cannot be created it stays null, and only a to z are raised below.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    std::string upper;
    // Stops at the first zero byte, so a name that holds one would be compared only up to there;
    // NameProblem refuses such names.
    for (const char* p = text.c_str(); *p != '\0';) {
        uint32_t c = win::utf8::Decode(p);
        if (utf8 != nullptr)
            c = static_cast<uint32_t>(towupper_l(static_cast<wint_t>(c), utf8));
        else if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        char bytes[win::utf8::kLongestSequence];
        upper.append(bytes, static_cast<size_t>(win::utf8::Encode(c, bytes)));
    }
    return upper;
}

} // namespace

// The result is a phrase to follow the entry's label. A ".." is refused in any place, but "." only
// at the end: "./a" and "a/./b" still make a path, while "a/." does not name a file. A folder's
// "a/" passes, as its last component is empty.
std::string NameProblem(const std::string& name) {
    if (name.empty()) return "has an empty name";
    if (name.find('\0') != std::string::npos) return "has a zero byte in its name";
    std::vector<std::string> components = Components(name);
    for (const std::string& component : components)
        if (component == "..")
            return "has a \"..\" component in its name, which would be passed over";
    if (components.back() == ".") return "has a name that ends in \".\", which names no file";
    return {};
}

// Measures the name as recorded, before "." and empty components are dropped. For Windows the
// whole path is counted in bytes, but each component in UTF-16 units, so the two limits cannot be
// compared with each other.
std::string NameLengthProblem(const std::string& name, ProgramKind kind) {
    if (kind == ProgramKind::kWindows) {
        if (name.size() > kWindowsLongestPath)
            return "has a name of " + std::to_string(name.size()) +
                   " bytes, too long for Windows, whose paths the self-extractor holds up to " +
                   std::to_string(kWindowsLongestPath) + " bytes of UTF-8 (" +
                   std::to_string(name.size() - kWindowsLongestPath) + " too many)";
        for (const std::string& component : Components(name)) {
            // UTF-16 units: one for each character, two for those beyond U+FFFF.
            size_t units = 0;
            // Counts each byte that is not a continuation byte (10xxxxxx), and a lead byte of a
            // four-byte sequence once more. C3 A9 gives 1 unit; F0 9F 98 80 gives 2.
            for (char c : component) {
                auto byte = static_cast<unsigned char>(c);
                units += (byte & 0xC0) != 0x80 ? 1 : 0;
                units += byte >= 0xF0 ? 1 : 0;
            }
            if (units > kWindowsLongestComponent)
                return "has a component of " + std::to_string(units) +
                       " characters in its name, too long for Windows, whose file names hold at "
                       "most " +
                       std::to_string(kWindowsLongestComponent) + " (" +
                       std::to_string(units - kWindowsLongestComponent) + " too many)";
        }
        return {};
    }
    if (name.size() > kLinuxLongestPath)
        return "has a name of " + std::to_string(name.size()) +
               " bytes, too long for Linux, whose paths hold at most " +
               std::to_string(kLinuxLongestPath) + " (PATH_MAX; " +
               std::to_string(name.size() - kLinuxLongestPath) + " too many)";
    for (const std::string& component : Components(name))
        if (component.size() > kLinuxLongestComponent)
            return "has a component of " + std::to_string(component.size()) +
                   " bytes in its name, too long for Linux, whose file names hold at most " +
                   std::to_string(kLinuxLongestComponent) + " (NAME_MAX; " +
                   std::to_string(component.size() - kLinuxLongestComponent) + " too many)";
    return {};
}

// Records each path with the first entry that makes it or needs it as a folder, and tests each
// later entry against that record. A folder may recur, so "a/" and "a/b" agree; "a" and "a/b"
// clash in either order, as do two files of one path.
std::string NameConflict(const std::vector<std::string>& names) {
    struct Made {
        bool file;
        // Points into the caller's list, which outlives the map.
        const std::string* by; // the first entry that makes it, or needs it as a folder
    };
    std::map<std::string, Made> made;
    for (const std::string& name : names) {
        std::string path = MadePath(name);
        if (path.empty()) continue;
        // A trailing separator marks a folder. back() is valid here, since a path that is not
        // empty comes from a name that is not empty.
        bool file = !IsSeparator(name.back());
        // Every folder on the way, then the entry itself.
        for (size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1)) {
            // emplace leaves an existing record alone, so the message names the entry that came
            // first.
            auto [it, added] = made.emplace(path.substr(0, at), Made{false, &name});
            if (!added && it->second.file)
                return Entry(*it->second.by) + " makes \"" + it->first + "\" a file, and " +
                       Entry(name) + " needs it as a folder; the program cannot make both";
        }
        auto [it, added] = made.emplace(path, Made{file, &name});
        if (added || (!file && !it->second.file)) continue;
        if (file && it->second.file)
            return Entry(*it->second.by) + " and " + Entry(name) + " both make the file \"" + path +
                   "\"";
        // Exactly one of the two is a file here. For "a/b" followed by "a", the record of "a" is a
        // folder needed by "a/b", so the new name is the file and the recorded one the folder's.
        const std::string& fileEntry = file ? name : *it->second.by;
        const std::string& folderEntry = file ? *it->second.by : name;
        return Entry(fileEntry) + " makes \"" + path + "\" a file, and " + Entry(folderEntry) +
               " needs it as a folder; the program cannot make both";
    }
    return {};
}

// Compared with MadePath and not with the name itself, so that dropping "." components or turning
// '\' into '/' does not count as mending.
std::string WindowsMendedPath(const std::string& name) {
    std::string path = WindowsPath(name);
    return path == MadePath(name) ? std::string() : path;
}

// Files are keyed by their path in upper case, for Windows after mending, so a second file with
// the same key would land on the first where case is not told apart.
std::string CasePair(const std::vector<std::string>& names, ProgramKind kind) {
    bool windows = kind == ProgramKind::kWindows;
    std::map<std::string, const std::string*> made; // the path in upper case -> the name
    for (const std::string& name : names) {
        std::string path = windows ? WindowsPath(name) : MadePath(name);
        if (path.empty() || IsSeparator(name.back())) continue; // folders may well be one
        auto [it, added] = made.emplace(Upper(path), &name);
        const std::string& first = *it->second;
        // Entries that make the very same path are not a matter of case; NameConflict reports
        // those.
        if (added || MadePath(first) == MadePath(name)) continue;
        std::string both = "entries \"" + first + "\" and \"" + name + "\"";
        if (!windows)
            return both + " differ only in case; where names do not tell upper from lower case "
                          "(FAT, a Windows share) one overwrites the other";
        // If the unmended paths already agree in upper case, case alone is the cause; otherwise
        // mending brought them together, and the message shows the resulting path.
        if (Upper(MadePath(first)) == Upper(MadePath(name)))
            return both + " make one file on Windows, whose names do not tell upper from lower "
                          "case";
        return both + " make one file on Windows, \"" + path + "\", once their names are mended";
    }
    return {};
}

} // namespace sfxmake
