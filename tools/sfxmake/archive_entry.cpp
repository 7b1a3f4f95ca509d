/*
 * Checks an entry's name against what extraction accepts: NameProblem tests for one fault after
 * another and returns the first as a phrase that follows the entry in a message, or an empty
 * string when the name will do.
 */
#include "tools/sfxmake/archive_entry.h"

namespace sfxmake {

namespace {

constexpr size_t kLongestName = 261; // the extractor's name buffer less its terminator

bool HasParentComponent(const std::string& name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        // Components are compared whole: "a/../b" splits into "a", ".." and "b" and is caught,
        // while "a..b" passes.
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

} // namespace

std::string NameProblem(const std::string& name) {
    if (name.empty()) return "has an empty name";
    if (name.find('\0') != std::string::npos) return "has a zero byte in its name";
    if (name.size() > kLongestName)
        return "has a name of " + std::to_string(name.size()) + " bytes; at most " +
               std::to_string(kLongestName) + " can be extracted (" +
               std::to_string(name.size() - kLongestName) + " too many)";
    if (HasParentComponent(name))
        return "has a \"..\" component in its name, which would be passed over";
    return {};
}

} // namespace sfxmake
