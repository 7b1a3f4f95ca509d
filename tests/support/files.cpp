/*
 * Moves whole files between disk and memory for tests and answers questions about what lies on
 * disk. The byte writer goes through the text writer, and PutFile adds folders and permissions
 * around it. Queries report a missing path through their result (empty, false or -1), while a
 * failed write is recorded as a test failure.
 */
#include "support/files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/waiting.h"

namespace fs = std::filesystem;

namespace tarvel_test {

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so an error that shows only then, such as a full disk, still
    // reaches the check below, as does a failed open.
    out.close();
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

void PutFile(const std::string& path, const std::string& text, mode_t mode) {
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, text);
    // An explicit chmod gives exactly this mode, whatever the umask is and even if the file
    // existed before.
    chmod(path.c_str(), mode);
}

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (auto it = fs::directory_iterator(folder, ignored); it != fs::directory_iterator();
         it.increment(ignored))
        names.push_back(it->path().filename().string());
    return names;
}

std::vector<std::string> ListTree(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        std::string name = fs::relative(it->path(), folder).string();
        // is_directory follows links, so the second test keeps a link to a folder from being
        // listed as a folder.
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

bool WaitForFile(const std::string& path) {
    return WaitUntil([&] {
        std::error_code ignored;
        // On error file_size returns the largest value, which is above 0; the error code, set by
        // then, has to be checked as well.
        return fs::file_size(path, ignored) > 0 && !ignored;
    });
}

} // namespace tarvel_test
