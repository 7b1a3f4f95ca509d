#include "builder_support.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>

namespace builder_test {

const char kHeaderCorrupt[] = "header corrupt.  Possible cause:  bad disk or file transfer error";

const Maker kArchiveMakers[8] = {
    {"InfoZipToFile", "cd tree && zip -qr ../in.zip *"},
    {"InfoZipToPipe", "cd tree && zip -qr - * | cat > ../in.zip"},
    {"PythonToFile", "python3 \"$SOURCE/make_archives.py\" file in.zip tree"},
    {"PythonToStream", "python3 \"$SOURCE/make_archives.py\" stream in.zip tree"},
    {"BsdtarToFile", "cd tree && bsdtar --format zip -cf ../in.zip *"},
    {"BsdtarToPipe", "cd tree && bsdtar --format zip -cf - * | cat > ../in.zip"},
    {"SevenZip", "cd tree && 7z a -tzip ../in.zip * >/dev/null"},
    {"Folder", ""},
};

void PrintTo(const Maker& maker, std::ostream* out) {
    *out << maker.label;
}

TempFolder::TempFolder() {
    char pattern[] = "/tmp/tarvel-builder-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::string command = "rm -rf " + Quote(path_);
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", path_.c_str());
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return names;
    while (dirent* item = readdir(listing)) {
        std::string name = item->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    return names;
}

RunResult Shell(const std::string& folder, const std::string& command) {
    std::string out = folder + "/.run-out", err = folder + "/.run-err";
    std::string line = "cd " + Quote(folder) + " && ( " + command + " ) >" + Quote(out) + " 2>" +
                       Quote(err) + " </dev/null";
    int status = std::system(line.c_str());
    RunResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    auto bytes = ReadBytes(out);
    result.out.assign(bytes.begin(), bytes.end());
    bytes = ReadBytes(err);
    result.err.assign(bytes.begin(), bytes.end());
    std::remove(out.c_str());
    std::remove(err.c_str());
    return result;
}

std::string WithSource(const std::string& command) {
    return "SOURCE=" + Quote(std::string(TARVEL_SOURCE_DIR) + "/tests/builder") + "; " + command;
}

RunResult RunBuilder(const std::string& folder, const std::string& arguments) {
    return Shell(folder, Quote(TARVEL_SFX_MAKE) + " " + arguments);
}

std::string RunSelfExtractor(const std::string& folder, const std::string& file, int* exitCode,
                             const std::string& steps) {
    std::string transcript = folder + "/.transcript", script = folder + "/.script";
    WriteText(script, steps);
    std::remove(transcript.c_str());
    RunResult result =
        Shell(folder, "HOME=" + Quote(folder) + " TEMP=" + Quote(folder) +
                          " TARVEL_SFX_UI=script TARVEL_SFX_SCRIPT=" + Quote(script) +
                          " TARVEL_SFX_TRANSCRIPT=" + Quote(transcript) + " " + Quote(file));
    if (exitCode != nullptr) *exitCode = result.exitCode;
    std::string text;
    if (Exists(transcript)) {
        auto bytes = ReadBytes(transcript);
        text.assign(bytes.begin(), bytes.end());
        std::remove(transcript.c_str());
    }
    std::remove(script.c_str());
    return text + result.err;
}

void MakeSampleTree(const std::string& folder) {
    mkdir(folder.c_str(), 0755);
    for (const char* sub : {"/docs", "/docs/deep", "/empty", "/bin"})
        mkdir((folder + sub).c_str(), 0755);
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + " of a text that compresses well\n";
    WriteText(folder + "/docs/readme.txt", text);
    WriteText(folder + "/docs/deep/note.txt", "deep\n");
    WriteText(folder + "/zero.txt", "");
    WriteText(folder + "/grüße.txt", "non-ASCII name\n");
    std::mt19937 random(7);
    std::vector<uint8_t> noise(20000);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(random());
    WriteBytes(folder + "/bin/noise.bin", noise);
}

} // namespace builder_test
