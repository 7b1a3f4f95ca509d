// The folders a run goes through stay open from target to target: a target in the folder that the
// one before it went to finds that folder open, however the folders before were entered.
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "archive/target_folder.h"
#include "support/temp_folder.h"

using tarvel_test::TempFolder;

namespace {

struct Sequence {
    const char* label;
    std::vector<const char*> targets; // below the Unzip To folder, in the order of the run
};

const Sequence kSequences[] = {
    {"a subfolder entered after a file of its parent", {"x/f0", "x/y/f1", "x/y/f2", "x/y/f3"}},
    {"two levels entered after files of each parent", {"a/f", "a/b/f", "a/b/c/f", "a/b/c/g"}},
    {"back to the parent, then the subfolder again", {"x/y/f1", "x/f0", "x/y/f2", "x/y/f3"}},
    {"a sibling with a longer name", {"d/f", "d/e/f", "d/ee/f", "d/ee/g"}},
    {"files of the Unzip To folder between", {"f", "x/f", "x/g", "h", "x/y/f", "x/y/g"}},
};

std::string FolderOf(const std::string& target) {
    size_t slash = target.rfind('/');
    return slash == std::string::npos ? "" : target.substr(0, slash);
}

TEST(TargetFolder, TheFolderOfTheTargetBeforeIsFoundOpen) {
    for (const Sequence& sequence : kSequences) {
        SCOPED_TRACE(sequence.label);
        TempFolder temp;
        std::string root = temp.path().string() + "/";
        std::string before;
        win::HFOLDER beforeFolder = 0;
        for (const char* name : sequence.targets) {
            std::string target = root + name;
            bool fresh;
            win::HFOLDER held = sfx::OpenedTargetFolder(target.c_str(), root.size(), fresh);
            if (!before.empty() && FolderOf(before) == FolderOf(name)) {
                EXPECT_EQ(held, beforeFolder) << name << " after " << before;
            }
            win::HFOLDER folder = sfx::OpenTargetFolder(target.c_str(), root.size());
            ASSERT_NE(folder, 0) << name;
            if (held != 0) {
                EXPECT_EQ(folder, held) << name;
            }
            // The handle is the target's own folder, not one of the same name elsewhere.
            struct stat byHandle, byPath;
            ASSERT_EQ(fstat(folder, &byHandle), 0);
            ASSERT_EQ(stat((root + FolderOf(name)).c_str(), &byPath), 0) << name;
            EXPECT_EQ(byHandle.st_ino, byPath.st_ino) << name;
            before = name;
            beforeFolder = folder;
        }
        sfx::CloseTargetFolders();
    }
}

} // namespace
