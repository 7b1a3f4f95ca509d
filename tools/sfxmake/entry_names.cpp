#include "tools/sfxmake/entry_names.h"

#include <map>

namespace sfxmake {

namespace {

constexpr size_t kLongestName = 261; // the extractor's name buffer less its terminator

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The name's components, in order.
std::vector<std::string> Components(const std::string& name) {
    std::vector<std::string> components;
    size_t start = 0;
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

} // namespace

std::string NameProblem(const std::string& name) {
    if (name.empty()) return "has an empty name";
    if (name.find('\0') != std::string::npos) return "has a zero byte in its name";
    if (name.size() > kLongestName)
        return "has a name of " + std::to_string(name.size()) + " bytes; at most " +
               std::to_string(kLongestName) + " can be extracted (" +
               std::to_string(name.size() - kLongestName) + " too many)";
    std::vector<std::string> components = Components(name);
    for (const std::string& component : components)
        if (component == "..")
            return "has a \"..\" component in its name, which would be passed over";
    if (components.back() == ".") return "has a name that ends in \".\", which names no file";
    return {};
}

std::string NameConflict(const std::vector<std::string>& names) {
    struct Made {
        bool file;
        const std::string* by; // the first entry that makes it, or needs it as a folder
    };
    std::map<std::string, Made> made;
    for (const std::string& name : names) {
        std::string path = MadePath(name);
        if (path.empty()) continue;
        bool file = !IsSeparator(name.back());
        // Every folder on the way, then the entry itself.
        for (size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1)) {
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
        const std::string& fileEntry = file ? name : *it->second.by;
        const std::string& folderEntry = file ? *it->second.by : name;
        return Entry(fileEntry) + " makes \"" + path + "\" a file, and " + Entry(folderEntry) +
               " needs it as a folder; the program cannot make both";
    }
    return {};
}

} // namespace sfxmake
