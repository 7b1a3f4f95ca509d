// tarvel-sfx-make: builds, lists and tests self-extracting files.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/report_text.h"
#include "tools/sfxmake/reproducible.h"
#include "tools/sfxmake/sfx_builder.h"
#include "tools/sfxmake/sfx_inspect.h"
#include "tools/sfxmake/sfx_listing.h"
#include "tools/sfxmake/sfx_test.h"

using namespace sfxmake;

namespace {

// Also the status when a listing or test found a problem in one or more of its files.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Lines of at most 79 columns, so that an 80-column terminal wraps none.
const char kUsage[] =
    "Usage: tarvel-sfx-make [OPTION]... OUTPUT INPUT...\n"
    "       tarvel-sfx-make --list FILE...\n"
    "       tarvel-sfx-make --test [--quiet] FILE...\n"
    "Make OUTPUT, a program that unpacks the inputs when it is run and that any\n"
    "unzip tool opens as a ZIP archive. INPUT is one ZIP archive (a file ending in\n"
    ".zip), or files and folders to zip: a file under its own name, a folder's\n"
    "contents under names relative to it.\n"
    "\n"
    "  -d, --folder=FOLDER     propose FOLDER as the folder to unzip to (at most\n"
    "                          260 bytes)\n"
    "  -c, --command=COMMAND   offer to run COMMAND in that folder after unzipping\n"
    "                          (at most 99 bytes); files keep the permissions they\n"
    "                          have here, so an executable script runs as\n"
    "                          './setup.sh'; one from an archive without them\n"
    "                          needs its interpreter: 'sh setup.sh'\n"
    "  -m, --message=TEXT      show TEXT in a box before the dialog (at most 513\n"
    "                          bytes)\n"
    "  -M, --message-file=FILE the same, with the text of FILE (less one final\n"
    "                          line feed)\n"
    "      --plain             draw the dialog flat, without the 3D controls look\n"
    "                          that is the default (-3, --3d-controls asks for it)\n"
    "      --no-end-check      do not check at start-up that the archive's end\n"
    "                          record is in place\n"
    "  -L, --level=N           compression level, 1 (fastest) to 12 (smallest);\n"
    "                          default 9\n"
    "  -j, --jobs=N            compress on N threads; default one per processor\n"
    "                          (the output is the same for any N)\n"
    "  -p, --program=PROGRAM   build from PROGRAM instead of the tarvel-sfx beside\n"
    "                          this builder\n"
    "  -T, --target=SYSTEM     build from the program for SYSTEM beside this\n"
    "                          builder: linux (tarvel-sfx, the default) or windows\n"
    "                          (tarvel-sfx.exe)\n"
    "  -f, --force             replace OUTPUT even when it is not a self-extracting\n"
    "                          file\n"
    "  -q, --quiet             no progress line; with --test, nothing but the exit\n"
    "                          status\n"
    "  -l, --list              show what each self-extracting FILE holds\n"
    "  -t, --test              check each self-extracting FILE as the program would\n"
    "                          read it: its program and settings, every entry\n"
    "                          decoded, and the archive walked front to back\n"
    "                          compared with its central directory\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "With SOURCE_DATE_EPOCH set, the output is reproducible: no date later than it,\n"
    "dates in UTC, modes 0644 or 0755; two builds of the same inputs are the same\n"
    "bytes.\n"
    "\n"
    "Exit status: 0 done (or every test passed), 1 an input was refused, a file\n"
    "could not be listed or a test found problems, 2 the command line was wrong.\n";

const char kVersion[] = "tarvel-sfx-make (Tarvel Self-Extractor) " TARVEL_VERSION "\n"
                        "Copyright (C) 2027 the Tarvel Self-Extractor authors.\n"
                        "There is NO WARRANTY, to the extent permitted by law.\n";

// The program named name in the builder's own folder.
std::string ProgramBesideBuilder(const std::string& name) {
    // readlink writes no terminating zero, so the string is built from the returned length. When
    // the link cannot be read, the bare name is returned and counts from the current folder.
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return name;
    std::string path(self, static_cast<size_t>(length));
    // Keeps the slash: in "/usr/bin/tarvel-sfx-make" the last one is at 8, so the first 9
    // characters, "/usr/bin/", go in front of name.
    return path.substr(0, path.rfind('/') + 1) + name;
}

// A line on the terminal that says how far the build has come; only for inputs large enough
// to take a while.
class TerminalProgress : public Progress {
  public:
    // Resets the counts for a new run. The line is shown from 16 MiB upwards and only when stderr
    // is a terminal, so a redirected stderr gets no control characters. shown_ starts at -1 so
    // that 0% counts as a change and is drawn.
    void Begin(uint64_t total) override {
        total_ = total;
        done_ = 0;
        shown_ = -1;
        active_ = total >= (16u << 20) && isatty(STDERR_FILENO);
    }
    void Advance(uint64_t bytes) override {
        done_ += bytes;
        if (!active_) return;
        // With a total of 32 MiB and 8 MiB done this gives 25, drawn as " 25% of 32 MB". The line
        // is rewritten only when the whole percentage changes, however small the steps are. Should
        // more bytes be reported than Begin announced, 100 is drawn.
        int percent = static_cast<int>(total_ == 0 ? 100 : done_ * 100 / total_);
        if (percent == shown_) return;
        shown_ = percent;
        std::fprintf(stderr, "\rtarvel-sfx-make: %3d%% of %llu MB", percent > 100 ? 100 : percent,
                     static_cast<unsigned long long>(total_ >> 20));
    }
    ~TerminalProgress() override { End(); }
    // Returns to the start of the line and erases it, so that the next message starts clean.
    // Calling it again writes nothing, which lets main, the warning callback and the destructor
    // all call it; the line stays off until the next Begin.
    void End() override {
        if (active_) std::fputs("\r\033[K", stderr);
        active_ = false;
    }

  private:
    uint64_t total_ = 0, done_ = 0;
    int shown_ = -1;
    bool active_ = false;
};

// A start-up message kept in a file: its text, less the line feed that ends most text files.
std::string ReadMessageFile(const std::string& path) {
    InputFile file(path);
    // Bounds what is read into memory before the text is looked at. It is not the limit of 513
    // bytes itself: a text of 600 bytes passes here.
    if (file.Size() > 64 * 1024)
        throw BuildError(path, "is too large for a start-up message (at most 513 bytes)");
    std::string text(static_cast<size_t>(file.Size()), '\0');
    file.ReadAt(0, text.data(), text.size());
    // Takes off one line end at most, in either style: "Hi\n" and "Hi\r\n" both give "Hi", while
    // "Hi\n\n" keeps its first line feed. The line feed must go first, since the carriage return
    // stands in front of it.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

int TryHelp() {
    std::fputs("Try 'tarvel-sfx-make --help' for more information.\n", stderr);
    return kExitUsage;
}

int UsageError(const std::string& what) {
    std::fprintf(stderr, "tarvel-sfx-make: %s\n", Printable(what).c_str());
    return TryHelp();
}

void PrintError(const std::string& what) {
    std::fprintf(stderr, "tarvel-sfx-make: %s\n", Printable(what).c_str());
}

// Lists or tests one file; true when it could be listed whole, or passed its test.
bool InspectOne(const std::string& path, bool test, bool quiet) {
    try {
        InputFile file(path);
        Inspection inspection = Inspect(file);
        if (!test) {
            PrintListing(path, inspection, std::cout);
            return inspection.walkProblem.empty() && inspection.configProblem.empty();
        }
        if (quiet) {
            std::ostringstream ignored;
            return TestSelfExtractor(file, inspection, ignored);
        }
        std::cout << Printable(path) << ":\n";
        return TestSelfExtractor(file, inspection, std::cout);
    } catch (const BuildError& error) {
        PrintError(error.Message());
        return false;
    }
}

int InspectAll(const std::vector<std::string>& paths, bool test, bool quiet) {
    bool allPassed = true;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i > 0 && !(test && quiet)) std::cout << "\n";
        // InspectOne stands on the left of && so that it runs for each file; the other way round,
        // the first failure would skip all the files behind it.
        allPassed = InspectOne(paths[i], test, quiet) && allPassed;
    }
    std::cout.flush();
    return allPassed ? 0 : kExitFailed;
}

} // namespace

int main(int argc, char** argv) {
    enum { kNoEndCheck = 256, kPlain };
    const option options[] = {
        {"folder", required_argument, nullptr, 'd'},
        {"command", required_argument, nullptr, 'c'},
        {"message", required_argument, nullptr, 'm'},
        {"message-file", required_argument, nullptr, 'M'},
        {"3d-controls", no_argument, nullptr, '3'},
        {"plain", no_argument, nullptr, kPlain},
        {"no-end-check", no_argument, nullptr, kNoEndCheck},
        {"level", required_argument, nullptr, 'L'},
        {"jobs", required_argument, nullptr, 'j'},
        {"program", required_argument, nullptr, 'p'},
        {"target", required_argument, nullptr, 'T'},
        {"force", no_argument, nullptr, 'f'},
        {"quiet", no_argument, nullptr, 'q'},
        {"list", no_argument, nullptr, 'l'},
        {"test", no_argument, nullptr, 't'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    BuildSettings settings;
    std::string program, target = "linux";
    std::string messageFile;
    bool messageGiven = false, quiet = false, list = false, test = false;
    TerminalProgress progress;
    // getopt_long says what is wrong with an option in its own words, after the program's name.
    char name[] = "tarvel-sfx-make";
    if (argc > 0) argv[0] = name;
    int option;
    while ((option = getopt_long(argc, argv, "d:c:m:M:3L:j:p:T:fqlthV", options, nullptr)) != -1) {
        switch (option) {
        case 'd':
            settings.config.unzipToFolder = optarg;
            break;
        case 'c':
            settings.config.afterUnzipCommand = optarg;
            break;
        case 'm':
            settings.config.startupMessage = optarg;
            messageGiven = true;
            break;
        case 'M':
            messageFile = optarg;
            break;
        case '3':
            settings.use3dControls = true;
            break;
        case kPlain:
            settings.use3dControls = false;
            break;
        case kNoEndCheck:
            settings.endRecordProbe = false;
            break;
        case 'L': {
            char* end = nullptr;
            long level = std::strtol(optarg, &end, 10);
            if (*optarg == 0 || *end != 0 || level < 1 || level > 12)
                return UsageError(std::string("the level must be a number from 1 to 12, not '") +
                                  optarg + "'");
            settings.compression.level = static_cast<int>(level);
            break;
        }
        case 'j': {
            char* end = nullptr;
            long jobs = std::strtol(optarg, &end, 10);
            if (*optarg == 0 || *end != 0 || jobs < 1 || jobs > 1024)
                return UsageError(std::string("the jobs must be a number from 1 to 1024, not '") +
                                  optarg + "'");
            settings.compression.threads = static_cast<unsigned>(jobs);
            break;
        }
        case 'p':
            program = optarg;
            break;
        case 'T':
            target = optarg;
            if (target != "linux" && target != "windows")
                return UsageError("the target must be linux or windows, not '" + target + "'");
            break;
        case 'f':
            settings.force = true;
            break;
        case 'q':
            quiet = true;
            break;
        case 'l':
            list = true;
            break;
        case 't':
            test = true;
            break;
        case 'h':
            std::fputs(kUsage, stdout);
            return 0;
        case 'V':
            std::fputs(kVersion, stdout);
            return 0;
        default:
            return TryHelp();
        }
    }
    // A file-size limit makes the write fail with a message, rather than end the builder.
    signal(SIGXFSZ, SIG_IGN);
    if (list || test) {
        if (list && test) return UsageError("give --list or --test, not both");
        if (optind == argc) return UsageError("give the files to list or test");
        return InspectAll(std::vector<std::string>(argv + optind, argv + argc), test, quiet);
    }
    try {
        settings.sourceDateEpoch = SourceDateEpoch(std::getenv("SOURCE_DATE_EPOCH"));
    } catch (const BuildError& error) {
        return UsageError(error.Message());
    }
    settings.warn = [&progress](const std::string& warning) {
        progress.End();
        PrintError("warning: " + warning);
    };
    try {
        if (messageGiven && !messageFile.empty())
            return UsageError("give --message or --message-file, not both");
        if (argc - optind < 2) return UsageError("give the OUTPUT file and at least one INPUT");
        if (!program.empty() && target != "linux")
            return UsageError("give --program or --target, not both");
        settings.program = !program.empty()      ? program
                           : target == "windows" ? ProgramBesideBuilder("tarvel-sfx.exe")
                                                 : ProgramBesideBuilder("tarvel-sfx");
        settings.output = argv[optind];
        settings.inputs.assign(argv + optind + 1, argv + argc);
        if (!messageFile.empty()) {
            settings.config.startupMessage = ReadMessageFile(messageFile);
            settings.settingFiles.push_back(messageFile);
        }
        if (!quiet) settings.progress = &progress;
        BuildSelfExtractor(settings);
        return 0;
    } catch (const BuildError& error) {
        progress.End();
        PrintError(error.Message());
        return kExitFailed;
    } catch (const std::bad_alloc&) {
        std::fputs("tarvel-sfx-make: out of memory\n", stderr);
        return kExitFailed;
    }
}
