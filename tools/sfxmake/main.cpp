// tarvel-sfx-make: builds, lists and tests self-extracting files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/sfx_builder.h"
#include "tools/sfxmake/sfx_inspect.h"
#include "tools/sfxmake/sfx_listing.h"
#include "tools/sfxmake/sfx_test.h"

using namespace sfxmake;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage: tarvel-sfx-make [OPTION]... OUTPUT INPUT...\n"
    "       tarvel-sfx-make --list FILE\n"
    "       tarvel-sfx-make --test FILE\n"
    "Make OUTPUT, a program that unpacks the inputs when it is run and that any unzip tool\n"
    "opens as a ZIP archive. INPUT is one ZIP archive (a file ending in .zip), or files and\n"
    "folders to zip: a file under its own name, a folder's contents under names relative to it.\n"
    "\n"
    "  -d, --folder=FOLDER    propose FOLDER as the folder to unzip to (at most 260 bytes)\n"
    "  -c, --command=COMMAND  offer to run COMMAND in that folder after unzipping (at most 99\n"
    "                         bytes); extracted files are not executable, so name the\n"
    "                         interpreter of a script: 'sh setup.sh'\n"
    "  -m, --message=TEXT     show TEXT in a box before the dialog (at most 513 bytes)\n"
    "  -M, --message-file=FILE  the same, with the text of FILE (less one final line feed)\n"
    "  -3, --3d-controls      draw the dialog with the 3D controls look\n"
    "      --no-end-check     do not check at start-up that the archive's end record is in place\n"
    "  -L, --level=N          compression level, 1 (fastest) to 12 (smallest); default 9\n"
    "  -p, --program=PROGRAM  build from PROGRAM instead of the tarvel-sfx beside this builder\n"
    "  -T, --target=SYSTEM    build from the program for SYSTEM beside this builder: linux\n"
    "                         (tarvel-sfx, the default) or windows (tarvel-sfx.exe)\n"
    "  -q, --quiet            no progress line\n"
    "  -l, --list FILE        show what a self-extracting file holds\n"
    "  -t, --test FILE        check a self-extracting file: its program, every entry's data\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Exit status: 0 done (or the test passed), 1 an input was refused or the test found\n"
    "problems, 2 the command line was wrong.\n";

// The program named name in the builder's own folder.
std::string ProgramBesideBuilder(const std::string& name) {
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return name;
    std::string path(self, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + name;
}

// A line on the terminal that says how far the build has come; only for inputs large enough
// to take a while.
class TerminalProgress : public Progress {
  public:
    void Begin(uint64_t total) override {
        total_ = total;
        done_ = 0;
        shown_ = -1;
        active_ = total >= (16u << 20) && isatty(STDERR_FILENO);
    }
    void Advance(uint64_t bytes) override {
        done_ += bytes;
        if (!active_) return;
        int percent = static_cast<int>(total_ == 0 ? 100 : done_ * 100 / total_);
        if (percent == shown_) return;
        shown_ = percent;
        std::fprintf(stderr, "\rtarvel-sfx-make: %3d%% of %llu MB", percent > 100 ? 100 : percent,
                     static_cast<unsigned long long>(total_ >> 20));
    }
    ~TerminalProgress() override { End(); }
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
    if (file.Size() > 64 * 1024)
        throw BuildError(path, "is too large for a start-up message (at most 513 bytes)");
    std::string text(static_cast<size_t>(file.Size()), '\0');
    file.ReadAt(0, text.data(), text.size());
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

int UsageError(const std::string& what) {
    std::fprintf(stderr,
                 "tarvel-sfx-make: %s\nTry 'tarvel-sfx-make --help' for more information.\n",
                 what.c_str());
    return kExitUsage;
}

int Inspect(const std::string& path, bool test) {
    InputFile file(path);
    Inspection inspection = Inspect(file);
    if (!test) {
        PrintListing(path, inspection, std::cout);
        return inspection.walkProblem.empty() ? 0 : kExitFailed;
    }
    std::cout << path << ":\n";
    return TestSelfExtractor(file, inspection, std::cout) ? 0 : kExitFailed;
}

} // namespace

int main(int argc, char** argv) {
    enum { kNoEndCheck = 256 };
    const option options[] = {
        {"folder", required_argument, nullptr, 'd'},
        {"command", required_argument, nullptr, 'c'},
        {"message", required_argument, nullptr, 'm'},
        {"message-file", required_argument, nullptr, 'M'},
        {"3d-controls", no_argument, nullptr, '3'},
        {"no-end-check", no_argument, nullptr, kNoEndCheck},
        {"level", required_argument, nullptr, 'L'},
        {"program", required_argument, nullptr, 'p'},
        {"target", required_argument, nullptr, 'T'},
        {"quiet", no_argument, nullptr, 'q'},
        {"list", required_argument, nullptr, 'l'},
        {"test", required_argument, nullptr, 't'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    BuildSettings settings;
    std::string program, target = "linux";
    std::string listPath, testPath, messageFile;
    bool messageGiven = false;
    bool quiet = false;
    TerminalProgress progress;
    opterr = 0;
    int option;
    while ((option = getopt_long(argc, argv, ":d:c:m:M:3L:p:T:ql:t:hV", options, nullptr)) != -1) {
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
        case 'p':
            program = optarg;
            break;
        case 'T':
            target = optarg;
            if (target != "linux" && target != "windows")
                return UsageError("the target must be linux or windows, not '" + target + "'");
            break;
        case 'q':
            quiet = true;
            break;
        case 'l':
            listPath = optarg;
            break;
        case 't':
            testPath = optarg;
            break;
        case 'h':
            std::fputs(kUsage, stdout);
            return 0;
        case 'V':
            std::printf("tarvel-sfx-make (Tarvel Self-Extractor) %s\n", TARVEL_VERSION);
            return 0;
        case ':':
            return UsageError(std::string("option '") + argv[optind - 1] + "' needs a value");
        default:
            return UsageError(std::string("unknown option '") + argv[optind - 1] + "'");
        }
    }
    try {
        if (!listPath.empty() || !testPath.empty()) {
            if (!listPath.empty() && !testPath.empty())
                return UsageError("give --list or --test, not both");
            if (optind != argc)
                return UsageError("--list and --test take one file and nothing else");
            return Inspect(listPath.empty() ? testPath : listPath, listPath.empty());
        }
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
        std::fprintf(stderr, "tarvel-sfx-make: %s\n", error.what());
        return kExitFailed;
    } catch (const std::bad_alloc&) {
        std::fputs("tarvel-sfx-make: out of memory\n", stderr);
        return kExitFailed;
    }
}
