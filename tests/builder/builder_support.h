// What the builder's tests share: a temporary folder, running programs and reading files.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace builder_test {

// A fresh folder under /tmp, removed with everything in it at the end of the test.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a shell command line in folder, with its output and errors captured.
RunResult Shell(const std::string& folder, const std::string& command);

// The command with $SOURCE set to the folder of the tests' own scripts (make_archives.py).
std::string WithSource(const std::string& command);

// Runs tarvel-sfx-make with the arguments (a shell fragment) in folder.
RunResult RunBuilder(const std::string& folder, const std::string& arguments);

// Runs a built self-extracting file under the script front end with the given steps (none: every
// box is answered and the dialog closed); returns the transcript followed by standard error.
std::string RunSelfExtractor(const std::string& folder, const std::string& file,
                             int* exitCode = nullptr, const std::string& steps = "");

std::string Quote(const std::string& text);
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
bool Exists(const std::string& path);
// The names in a folder, "." and ".." left out.
std::vector<std::string> Listing(const std::string& folder);

// A small tree of files that exercises the builder: text that compresses, random bytes that do
// not, an empty file, an empty folder, nested folders and a name that is not plain ASCII.
void MakeSampleTree(const std::string& folder);

// The tools whose archives the tests build from: each command runs in a folder that holds the
// sample tree/ and writes in.zip there; an empty command stands for the folder itself.
struct Maker {
    const char* label;
    const char* command;
};
extern const Maker kArchiveMakers[8];
void PrintTo(const Maker& maker, std::ostream* out);

// The header-corrupt text the program shows when its self-check fails.
extern const char kHeaderCorrupt[];

} // namespace builder_test
