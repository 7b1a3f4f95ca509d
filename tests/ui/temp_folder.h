// A temporary folder that the test removes, and small file helpers.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <cstdlib>
#include <sys/stat.h>

namespace testing_support {

// Owns one folder from construction to destruction. It cannot be copied, because the first copy
// destroyed would remove the folder under the other.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/tarvel-ui-XXXXXX";
        // mkdtemp writes the unique name over the X's, so the pattern is a writable array. On
        // failure path_ stays empty.
        if (mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        // With an error_code remove_all reports failure there instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
    // Needed first: ofstream creates a file but not its folders.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    // Sets exactly this mode, whatever the umask left at creation.
    chmod(path.c_str(), mode);
}

inline std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace testing_support
