#include "tools/sfxmake/file_inputs.h"

#include <algorithm>
#include <dirent.h>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>

#include "archive/zip_records.h"
#include "platform/common/utf8.h"
#include "tools/sfxmake/archive_writer.h"
#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/entry_names.h"
#include "tools/sfxmake/reproducible.h"
#include "tools/sfxmake/unix_mode.h"

namespace sfxmake {

namespace {

constexpr uint32_t kDosFolderAttribute = 0x10;

bool IsPlainAscii(const std::string& name) {
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

using Identity = std::pair<dev_t, ino_t>;

std::string NameOf(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

class Planner {
  public:
    Planner(std::optional<time_t> sourceDateEpoch, const std::string& output,
            const std::function<void(const std::string&)>& warn)
        : sourceDateEpoch_(sourceDateEpoch), warn_(warn) {
        // The output may be written into a folder that is zipped: it is never one of its own
        // inputs, on the first build as on the next.
        std::string folder = output.substr(0, output.find_last_of('/') + 1);
        struct stat info;
        if (!output.empty() && stat(folder.empty() ? "." : folder.c_str(), &info) == 0) {
            outputFolder_ = Identity{info.st_dev, info.st_ino};
            outputName_ = NameOf(output);
        }
    }

    std::vector<FileInput> planned;

    void AddInput(const std::string& input) {
        struct stat info;
        if (stat(input.c_str(), &info) != 0)
            throw BuildError(input, "cannot read: " + SystemError());
        auto [given, added] = givenAs_.emplace(Identity{info.st_dev, info.st_ino}, input);
        if (!added)
            throw BuildError("", given->second == input
                                     ? input + " is given twice"
                                     : input + " is " + given->second + ", given twice");
        if (S_ISDIR(info.st_mode)) {
            std::set<std::pair<dev_t, ino_t>> open{{info.st_dev, info.st_ino}};
            AddFolderContents(input, "", open);
        } else {
            AddFile(input, NameOf(input), info);
        }
    }

  private:
    std::optional<time_t> sourceDateEpoch_;
    const std::function<void(const std::string&)>& warn_;
    std::optional<Identity> outputFolder_;
    std::string outputName_;
    std::map<Identity, std::string> givenAs_;
    std::map<std::string, std::string> sourceOfName_;

    void Claim(const std::string& path, const std::string& name) {
        auto [it, added] = sourceOfName_.emplace(name, path);
        if (!added)
            throw BuildError("", it->second + " and " + path + " both give the entry name \"" +
                                     name + "\"");
    }

    ArchiveEntry EntryFor(const std::string& path, const std::string& name,
                          const struct stat& info) {
        ArchiveEntry entry;
        entry.name = name;
        std::string problem = NameProblem(name);
        if (!problem.empty()) throw BuildError(path, "the entry " + problem);
        entry.versionMadeBy = kMadeByUnix;
        // Only a name that is UTF-8 by the strictest reading is marked as UTF-8: readers that
        // trust the mark refuse the whole archive over one false one.
        if (!IsPlainAscii(name)) {
            if (win::utf8::IsValid(name.c_str()))
                entry.flags |= zip::kFlagUtf8;
            else if (warn_)
                warn_("entry \"" + name +
                      "\" has a name that is not UTF-8; it is stored unmarked, and tools that "
                      "read unmarked names as code page 437 show other characters");
        }
        bool folder = S_ISDIR(info.st_mode);
        time_t modified = info.st_mtime;
        auto mode = static_cast<uint16_t>(info.st_mode & 07777);
        if (sourceDateEpoch_) {
            modified = std::min(modified, *sourceDateEpoch_);
            mode = ReproducibleMode(mode, folder);
        }
        DosTime when = ToDosTime(modified, sourceDateEpoch_.has_value());
        entry.modDate = when.date;
        entry.modTime = when.time;
        entry.externalAttributes = static_cast<uint32_t>((info.st_mode & S_IFMT) | mode) << 16;
        if (folder)
            entry.externalAttributes |= kDosFolderAttribute;
        else
            entry.localExtra = AsiUnixField(mode);
        return entry;
    }

    void AddFile(const std::string& path, const std::string& name, const struct stat& info) {
        if (!S_ISREG(info.st_mode))
            throw BuildError(path, "is neither a regular file nor a folder");
        auto size = static_cast<uint64_t>(info.st_size);
        Claim(path, name);
        FileInput input;
        input.entry = EntryFor(path, name, info);
        input.path = path;
        input.size = size;
        planned.push_back(std::move(input));
    }

    void AddFolderContents(const std::string& folder, const std::string& prefix,
                           std::set<std::pair<dev_t, ino_t>>& open) {
        DIR* listing = opendir(folder.c_str());
        if (listing == nullptr)
            throw BuildError(folder, "cannot read the folder: " + SystemError());
        std::vector<std::string> names;
        while (dirent* item = readdir(listing)) {
            std::string name = item->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        struct stat here;
        if (outputFolder_ && fstat(dirfd(listing), &here) == 0 &&
            Identity{here.st_dev, here.st_ino} == *outputFolder_) {
            auto output = std::find(names.begin(), names.end(), outputName_);
            if (output != names.end()) names.erase(output);
        }
        closedir(listing);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
            struct stat info;
            // Links are followed, as other zip tools do by default.
            if (stat(path.c_str(), &info) != 0)
                throw BuildError(path, "cannot read: " + SystemError());
            if (!S_ISDIR(info.st_mode)) {
                AddFile(path, prefix + name, info);
                continue;
            }
            auto identity = std::make_pair(info.st_dev, info.st_ino);
            if (open.count(identity) != 0)
                throw BuildError(path, "leads back into a folder that contains it");
            std::string folderName = prefix + name + "/";
            Claim(path, folderName);
            FileInput entry;
            entry.entry = EntryFor(path, folderName, info);
            planned.push_back(std::move(entry));
            open.insert(identity);
            AddFolderContents(path, folderName, open);
            open.erase(identity);
        }
    }
};

} // namespace

std::vector<FileInput> PlanFileInputs(const std::vector<std::string>& inputs,
                                      std::optional<time_t> sourceDateEpoch,
                                      const std::string& output,
                                      const std::function<void(const std::string&)>& warn) {
    Planner planner(sourceDateEpoch, output, warn);
    for (const std::string& input : inputs)
        planner.AddInput(input);
    size_t count = planner.planned.size();
    if (count == 0)
        throw BuildError("", "the inputs give no entries; unzip and 7z would not open the file");
    if (count > kMostEntries)
        throw BuildError("", "the inputs give " + std::to_string(count) +
                                 " entries; the program counts at most " +
                                 std::to_string(kMostEntries) + " (" +
                                 std::to_string(count - kMostEntries) + " too many)");
    std::vector<std::string> names;
    for (const FileInput& input : planner.planned)
        names.push_back(input.entry.name);
    std::string conflict = NameConflict(names);
    if (!conflict.empty()) throw BuildError("", conflict);
    return std::move(planner.planned);
}

} // namespace sfxmake
