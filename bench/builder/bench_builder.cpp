// Prints how fast the builder zips a folder (by default /usr/include) on every thread and on one,
// beside Info-ZIP's zip -9 and 7-Zip's 7z a -tzip -mx=9 (which uses several threads) on the same
// folder, with the sizes they reach; then how fast it rewrites zip's archive and how fast --test
// checks the result. Each figure is the median of the runs asked for (default 3).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/sfxmake/input_file.h"
#include "tools/sfxmake/ordered_work.h"
#include "tools/sfxmake/sfx_builder.h"
#include "tools/sfxmake/sfx_inspect.h"
#include "tools/sfxmake/sfx_test.h"

namespace {

// Adds up the sizes of regular files below folder, leaving directories and special files out. The
// total is the content size that the MB/s figures of the folder builds, the two other tools and
// the final test are divided from, so it is taken once, before anything is timed.
uint64_t FolderBytes(const std::string& folder) {
    uint64_t total = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
        if (item.is_regular_file()) total += item.file_size();
    return total;
}

// The median time of runs of step, in seconds.
double Median(int runs, const std::function<void()>& step) {
    // Each run of step is timed on its own with the monotonic clock, so a change of the system
    // time during a run cannot distort a figure.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // With 3 runs this is index 1, the middle one; with 4 it is index 2, the slower of the two
    // middle ones, as nothing is averaged.
    return times[times.size() / 2];
}

// Runs command through the system's shell and ends the whole benchmark when it reports anything
// but success, since the time of a failed tool would mean nothing. The exit skips the cleanup at
// the end of main, so the scratch folder then stays until the next run.
void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string input = argc > 1 ? argv[1] : "/usr/include";
    int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    std::string scratch = std::filesystem::temp_directory_path() / "tarvel-bench-builder";
    // Clears what a run that ended early may have left under the same fixed name, before the
    // folder is made afresh.
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    double megabytes = static_cast<double>(FolderBytes(input)) / 1e6;
    std::printf("input %s: %.1f MB, %u threads, median of %d runs\n", input.c_str(), megabytes,
                sfxmake::DefaultThreads(), runs);

    // The speed is input content per second, not archive bytes, so tools that reach different
    // sizes stay comparable. A base of 0 leaves the ratio out. With a base of 2 s and a tool that
    // took 8 s the ratio is 0.25: below 1 means that the builder on every thread was faster.
    auto report = [&](const char* what, double seconds, uint64_t bytes, double base) {
        std::printf("%-28s %7.2f s %7.1f MB/s %11llu bytes", what, seconds, megabytes / seconds,
                    static_cast<unsigned long long>(bytes));
        if (base > 0) std::printf("  time ours/this %.2f", base / seconds);
        std::printf("\n");
    };
    sfxmake::BuildSettings settings;
    settings.program = TARVEL_SFX_PROGRAM;
    settings.output = scratch + "/folder.sfx";
    settings.inputs = {input};
    sfxmake::BuildResult folder;
    // Each run overwrites folder, so the size used here and in the later size ratios is that of
    // the last build.
    double ours = Median(runs, [&] { folder = sfxmake::BuildSelfExtractor(settings); });
    report("builder, every thread", ours, folder.fileSize, 0);
    settings.compression.threads = 1;
    // A second name keeps folder.sfx as the first builds left it, because the test at the end
    // reads that file.
    settings.output = scratch + "/one.sfx";
    double one = Median(runs, [&] { sfxmake::BuildSelfExtractor(settings); });
    report("builder, one thread", one, std::filesystem::file_size(settings.output), ours);

    std::string zip = scratch + "/input.zip";
    double zipTime = Median(runs, [&] {
        // zip updates an archive that already exists, so without the removal the second run would
        // time an update and not a fresh build. The same holds for 7z a below.
        std::filesystem::remove(zip);
        Shell("cd '" + input + "' && zip -qr -9 '" + zip + "' .");
    });
    uint64_t zipSize = std::filesystem::file_size(zip);
    report("zip -9", zipTime, zipSize, ours);
    std::string seven = scratch + "/seven.zip";
    double sevenTime = Median(runs, [&] {
        std::filesystem::remove(seven);
        Shell("cd '" + input + "' && 7z a -tzip -mx=9 '" + seven + "' . >/dev/null");
    });
    report("7z a -tzip -mx=9", sevenTime, std::filesystem::file_size(seven), ours);
    std::printf("size ours/zip -9 %.3f, ours/7z %.3f\n",
                static_cast<double>(folder.fileSize) / static_cast<double>(zipSize),
                static_cast<double>(folder.fileSize) /
                    static_cast<double>(std::filesystem::file_size(seven)));

    // Replaces the 1 of the single-thread run, which would otherwise still apply to this build.
    settings.compression.threads = 0;
    settings.output = scratch + "/archive.sfx";
    settings.inputs = {zip};
    double rewrite = Median(runs, [&] { sfxmake::BuildSelfExtractor(settings); });
    std::printf("builder, from zip's archive (every entry decoded first): %.3f s, %.0f MB/s of "
                "archive\n",
                rewrite, static_cast<double>(zipSize) / 1e6 / rewrite);

    bool passed = false;
    double test = Median(runs, [&] {
        sfxmake::InputFile built(scratch + "/folder.sfx");
        std::ostringstream out;
        // Opening and inspecting the file count towards the time, while the report goes to a
        // string, so that no terminal output is timed. The last run decides passed, and with it
        // the exit code.
        passed = sfxmake::TestSelfExtractor(built, sfxmake::Inspect(built), out);
    });
    std::printf("--test of the folder's file: %.3f s, %.0f MB/s of content, %s\n", test,
                megabytes / test, passed ? "passed" : "FAILED");
    std::filesystem::remove_all(scratch);
    return passed ? 0 : 1;
}
