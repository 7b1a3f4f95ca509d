/*
 * Makes a uniquely named folder under the system's temporary directory and deletes its whole tree
 * on destruction.
 */
#include "support/temp_folder.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace tarvel_test {

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "tarvel-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name only after this call.
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Folders that a test made unwritable must not keep their contents.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are skipped because permissions would otherwise change on their targets, which may
        // lie outside.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

} // namespace tarvel_test
