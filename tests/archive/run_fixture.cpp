#include "run_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "archive/buffered_io.h"
#include "archive/entry.h"
#include "archive/walk.h"
#include "inflate/inflate.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "platform/posix/frontend/frontend.h"
#include "platform/posix/frontend/script.h"
#include "startup/crc32.h"
#include "startup/message_table.h"
#include "startup/self_check.h"
#include "startup/sfx_header.h"
#include "startup/startup.h"
#include "ui/main_dialog.h"

namespace fs = std::filesystem;

namespace fixture {

TempFolder::TempFolder() {
    char pattern[] = "/tmp/tarvel-archive-XXXXXX";
    if (mkdtemp(pattern) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Folders a test made unwritable must not keep their contents.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

SelfExtractor::SelfExtractor(const TempFolder& temp, const std::string& steps)
    : selfPath_(temp / "self.exe"), transcript_(temp / "transcript.txt") {
    // Front ends have no way to be freed: like the program's own, each stays to the process's end.
    static auto* kept = new std::vector<win::frontend::FrontEnd*>;
    kept->push_back(win::frontend::NewScriptFrontEnd(steps.c_str(), transcript_.c_str()));
    win::frontend::Install(kept->back());
    sfx::BuildCrc32Table();
    auto block = [](unsigned size) {
        return static_cast<uint8_t*>(
            win::LocalAlloc(win::LMEM_ZEROINIT, static_cast<win::UINT>(size)));
    };
    sfx::slidingWindow = block(sfx::kWindowBlockSize);
    sfx::inputBlock = block(sfx::kIoBlockSize);
    sfx::outputBlock = block(sfx::kIoBlockSize);
    // The table lives until the program ends, as at start-up: loaded once per process.
    static bool loaded = false;
    if (!loaded) sfx::LoadMessageTable();
    loaded = true;
}

SelfExtractor::~SelfExtractor() {
    sfx::ReleaseResources();
    FinishScript();
}

void SelfExtractor::FinishScript() const {
    if (win::frontend::FrontEnd* frontEnd = win::frontend::Installed()) frontEnd->Finish(0);
    win::frontend::Install(nullptr);
}

void SelfExtractor::Open(const Bytes& archive, uint32_t prefix) {
    std::string bytes(prefix, 'S');
    bytes.append(archive.begin(), archive.end());
    WriteFile(selfPath_, bytes);
    for (int i = 0; i < 4; ++i)
        sfx::sfxHeader[sfx::kHeaderZipStart + i] = static_cast<uint8_t>(prefix >> (8 * i));
    win::lstrcpy(sfx::selfPath, selfPath_.c_str());
    if (sfx::selfFile != 0) win::_lclose(sfx::selfFile);
    sfx::selfFile = win::_lopen(sfx::selfPath, win::OF_READ | win::OF_SHARE_DENY_WRITE);
    ASSERT_GT(sfx::selfFile, 0);
}

int SelfExtractor::Run(const std::string& folder, bool overwrite) {
    win::lstrcpy(sfx::unzipToFolder, folder.c_str());
    win::AnsiToOem(sfx::unzipToFolder, sfx::unzipToFolder);
    sfx::overwriteFlag = overwrite ? 1 : 0;
    sfx::filesUnzipped = 0;
    return sfx::ExtractAll();
}

std::vector<std::string> SelfExtractor::Transcript() const {
    std::vector<std::string> lines;
    std::ifstream in(transcript_);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The text="..." of each box line, with the transcript's escapes undone.
std::vector<std::string> SelfExtractor::Boxes() const {
    std::vector<std::string> boxes;
    for (const std::string& line : Transcript()) {
        if (line.rfind("box ", 0) != 0) continue;
        auto start = line.find("text=\"");
        if (start == std::string::npos) continue;
        std::string text;
        for (size_t i = start + 6; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                ++i;
                text += line[i] == 'n' ? '\n' : line[i] == 't' ? '\t' : line[i];
            } else {
                text += line[i];
            }
        }
        boxes.push_back(text);
    }
    return boxes;
}

std::vector<std::string> SelfExtractor::ScriptErrors() const {
    FinishScript();
    std::vector<std::string> errors;
    for (const std::string& line : Transcript())
        if (line.rfind("script-error", 0) == 0) errors.push_back(line);
    return errors;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> ListTree(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        std::string name = fs::relative(it->path(), folder).string();
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) name += "/";
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int64_t ModifiedAt(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return -1;
    return info.st_mtime;
}

std::string Noise(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

} // namespace fixture
