// Archives that hold one file under a name outside ASCII, written as each kind of producer writes
// names: marked as UTF-8 (general-purpose bit 11: the builder, 7-Zip, Python's zipfile), in a
// Unicode Path field beside a name in the OEM code page or in unmarked UTF-8 (Info-ZIP on Windows
// and elsewhere), in unmarked UTF-8 alone (Info-ZIP on Linux), in code page 437 without a mark,
// and with a Unicode Path field that was written for another name.
#pragma once

#include <string>
#include <vector>

namespace tarvel_test {

struct NamedArchive {
    std::string label;
    std::vector<std::string> inputs; // the builder's: an archive, or a folder that it zips
    std::string onLinux;             // the file's name as each program writes it
    std::string onWindows;
    std::string missing; // the tool that would make it and is not installed; "" when made
};

// What every one of the files holds.
constexpr char kNamedContents[] = "named\n";

// The archives, made inside folder.
std::vector<NamedArchive> NamedArchives(const std::string& folder);

} // namespace tarvel_test
