// Prints how fast the builder zips a folder (by default /usr/include), how small it gets it beside
// Info-ZIP zip -9, how fast it rewrites an archive that zip made, and how fast --test checks it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tools/sfxmake/input_file.h"
#include "tools/sfxmake/sfx_builder.h"
#include "tools/sfxmake/sfx_inspect.h"
#include "tools/sfxmake/sfx_test.h"

namespace {

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

uint64_t FolderBytes(const std::string& folder) {
    uint64_t total = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
        if (item.is_regular_file()) total += item.file_size();
    return total;
}

} // namespace

int main(int argc, char** argv) {
    std::string input = argc > 1 ? argv[1] : "/usr/include";
    std::string scratch = std::filesystem::temp_directory_path() / "tarvel-bench-builder";
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    double megabytes = static_cast<double>(FolderBytes(input)) / 1e6;
    std::printf("input %s: %.1f MB\n", input.c_str(), megabytes);

    sfxmake::BuildSettings settings;
    settings.program = TARVEL_SFX_PROGRAM;
    settings.output = scratch + "/folder.sfx";
    settings.inputs = {input};
    auto start = std::chrono::steady_clock::now();
    sfxmake::BuildResult folder = sfxmake::BuildSelfExtractor(settings);
    double zipping = Seconds(start);
    std::printf("builder, from the folder: %.2f s, %.1f MB/s, %llu bytes (%.1f%% of the input)\n",
                zipping, megabytes / zipping, static_cast<unsigned long long>(folder.fileSize),
                100.0 * static_cast<double>(folder.fileSize) / (megabytes * 1e6));

    std::string zip = scratch + "/input.zip";
    std::string command = "cd '" + input + "' && zip -qr -9 '" + zip + "' .";
    start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return 1;
    double zipTime = Seconds(start);
    uint64_t zipSize = std::filesystem::file_size(zip);
    std::printf("zip -9, same folder:      %.2f s, %.1f MB/s, %llu bytes; builder/zip size %.3f\n",
                zipTime, megabytes / zipTime, static_cast<unsigned long long>(zipSize),
                static_cast<double>(folder.fileSize) / static_cast<double>(zipSize));

    settings.output = scratch + "/archive.sfx";
    settings.inputs = {zip};
    start = std::chrono::steady_clock::now();
    sfxmake::BuildSelfExtractor(settings);
    double rewrite = Seconds(start);
    std::printf("builder, from zip's archive: %.3f s, %.0f MB/s of archive\n", rewrite,
                static_cast<double>(zipSize) / 1e6 / rewrite);

    start = std::chrono::steady_clock::now();
    sfxmake::InputFile built(scratch + "/folder.sfx");
    std::ostringstream report;
    bool passed = sfxmake::TestSelfExtractor(built, sfxmake::Inspect(built), report);
    double test = Seconds(start);
    std::printf("--test of the folder's file: %.3f s, %.0f MB/s of content, %s\n", test,
                megabytes / test, passed ? "passed" : "FAILED");
    std::filesystem::remove_all(scratch);
    return passed ? 0 : 1;
}
