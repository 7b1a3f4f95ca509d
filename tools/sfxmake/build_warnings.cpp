/*
 * Turns facts about the entries, and the command, into sentences of warning, which it returns to
 * the caller rather than printing. BuildWarnings goes through the entries in order, then, unless
 * the program is for Windows, hands the command to CommandWarning. That takes the command's first
 * word from FirstWord and brings both it and the entry names to one form with Normalized, so that
 * different spellings of a path still match.
 */
#include "tools/sfxmake/build_warnings.h"

#include <algorithm>

#include "tools/sfxmake/entry_names.h"

namespace sfxmake {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool HasControl(const std::string& name) {
    return std::any_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass as below
        // 0x20; unsigned, they are 0x80 and up.
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// The entry name a relative path in the unzip folder stands for: "." components and doubled
// separators dropped, as the program makes its names.
std::string Normalized(const std::string& path) {
    std::string result, component;
    // Runs one step past the end, so that the last component is added like the others:
    // "./bin//run" gives "bin/run". A ".." is kept as it is.
    for (size_t at = 0; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') {
            component += path[at];
            continue;
        }
        if (!component.empty() && component != ".")
            result += (result.empty() ? "" : "/") + component;
        component.clear();
    }
    return result;
}

std::string CommandWarning(const std::vector<EntryFacts>& entries, const std::string& command) {
    size_t end = 0;
    std::string word = FirstWord(command, &end);
    // An absolute path does not depend on the Unzip To folder, and Normalized would drop its
    // leading '/' and match it to an entry by mistake.
    if (word.empty() || word[0] == '/') return {};
    std::string name = Normalized(word);
    auto entry = std::find_if(entries.begin(), entries.end(), [&](const EntryFacts& e) {
        return !e.folder && Normalized(e.name) == name;
    });
    if (entry == entries.end()) {
        // A bare name is looked up in PATH; a relative path names a file of the Unzip To folder.
        if (word.find('/') == std::string::npos) return {};
        return "the command runs \"" + word +
               "\", which the archive does not hold; it runs only where the Unzip To folder "
               "has such a file already";
    }
    // The text from end on keeps its leading blank and the arguments: "./run -v" has end 5 and
    // gives 'sh run -v'.
    std::string fix = "'sh " + name + command.substr(end) + "'";
    // Comes before the test of the execute bit, because a bare name is not found even when the
    // entry is executable.
    if (word.find('/') == std::string::npos)
        return "the command's first word \"" + word +
               "\" names a file of the archive, but a program named without a / is looked up "
               "in PATH only; write ./" +
               word +
               (entry->executable ? ""
                                  : " and make it executable, or name its interpreter: " + fix);
    if (!entry->executable)
        return "the command runs \"" + word +
               "\", which the archive holds without execute permission, so it cannot run; name "
               "its interpreter instead: " +
               fix;
    return {};
}

} // namespace

// On return, end is the index just past the word, at most the command's size. The text "my
// ""app""" -x, quotes included, gives my "app" and end 12. An unclosed quote runs to the end of
// the command.
std::string FirstWord(const std::string& command, size_t* end) {
    size_t at = 0;
    while (at < command.size() && IsBlank(command[at]))
        ++at;
    std::string word;
    bool quoted = false;
    for (; at < command.size() && (quoted || !IsBlank(command[at])); ++at) {
        if (command[at] != '"') {
            // Only inside a quoted run do two quotes stand for one; outside, they open and close
            // an empty run and add nothing.
            word += command[at];
        } else if (quoted && at + 1 < command.size() && command[at + 1] == '"') {
            word += '"';
            ++at;
        } else {
            quoted = !quoted;
        }
    }
    if (end != nullptr) *end = at;
    return word;
}

std::vector<std::string> BuildWarnings(const std::vector<EntryFacts>& entries,
                                       const std::string& command, ProgramKind kind) {
    std::vector<std::string> warnings;
    for (const EntryFacts& entry : entries) {
        std::string label = "entry \"" + entry.name + "\" ";
        if (entry.symbolicLink)
            warnings.push_back(label + "is a symbolic link; the self-extractor writes it as a "
                                       "plain file that holds the link's target");
        if (entry.falseUtf8Mark)
            warnings.push_back(label + "is marked as UTF-8, but its name is not UTF-8; Python's "
                                       "zipfile and bsdtar refuse an archive that holds it");
        if (HasControl(entry.name))
            warnings.push_back(label + "has control characters in its name; the self-extractor "
                                       "writes each of them as _");
        // Empty when mending leaves the path as it is, so the name needs no warning.
        std::string mended = kind == ProgramKind::kWindows ? WindowsMendedPath(entry.name) : "";
        if (!mended.empty())
            warnings.push_back(label +
                               "has a name that Windows cannot hold; the self-extractor "
                               "writes it as \"" +
                               mended + "\"");
    }
    if (kind == ProgramKind::kWindows) return warnings;
    std::string warning = CommandWarning(entries, command);
    if (!warning.empty()) warnings.push_back(warning);
    return warnings;
}

} // namespace sfxmake
