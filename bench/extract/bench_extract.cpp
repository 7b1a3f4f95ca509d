// Whole unzip runs over a large archive made by Info-ZIP, against unzip on the same archive, and
// the share of the write path (CRC-32, write, poll per 2048 bytes) in a run.
//
//   bench_extract [megabytes] [runs]     default 128 MB of files, 3 runs
//   bench_extract --once ARCHIVE         one run over ARCHIVE and nothing else, for a profiler
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "archive/buffered_io.h"
#include "archive/entry.h"
#include "archive/walk.h"
#include "inflate/inflate.h"
#include "platform/folders.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "startup/buffers.h"
#include "startup/crc32.h"
#include "startup/message_table.h"
#include "startup/self_check.h"
#include "startup/sfx_header.h"
#include "ui/abort_poll.h"
#include "ui/main_dialog.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

int Shell(const std::string& command) {
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Text that deflates about 3:1, noise that does not deflate, and runs of both.
void WriteTree(const std::string& root, size_t megabytes) {
    mkdir(root.c_str(), 0777);
    mkdir((root + "/text").c_str(), 0777);
    mkdir((root + "/bin").c_str(), 0777);
    uint32_t x = 12345;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    static const char* words[] = {"archive ", "entry ", "window ", "header ", "folder\n", "the ",
                                  "of ",      "bytes ", "decode ", "stream ", "table ",   "block "};
    size_t total = megabytes << 20;
    for (int i = 0; total > 0; ++i) {
        size_t size = std::min<size_t>(total, (1u << 20) + (next() % (3u << 20)));
        total -= size;
        std::string data;
        data.reserve(size);
        bool noisy = i % 4 == 3;
        while (data.size() < size) {
            if (noisy)
                data.push_back(static_cast<char>(next() >> 24));
            else
                data += words[next() % 12];
        }
        data.resize(size);
        std::string path = root + (noisy ? "/bin/" : "/text/") + std::to_string(i) + ".dat";
        FILE* out = fopen(path.c_str(), "wb");
        fwrite(data.data(), 1, data.size(), out);
        fclose(out);
    }
}

std::string ReadAll(const std::string& path) {
    std::string data;
    FILE* in = fopen(path.c_str(), "rb");
    char piece[65536];
    size_t n;
    while ((n = fread(piece, 1, sizeof piece, in)) > 0)
        data.append(piece, n);
    fclose(in);
    return data;
}

// The program as start-up leaves it, with the archive itself as its own file (zipStart 0): the
// walk never looks in front of zipStart, and no copy of the archive has to be written first.
void OpenSelfFile(const std::string& self) {
    for (int i = 0; i < 4; ++i)
        sfx::sfxHeader[sfx::kHeaderZipStart + i] = 0;
    sfx::BuildCrc32Table();
    if (!sfx::AllocateBuffers()) abort();
    sfx::LoadMessageTable();
    win::lstrcpy(sfx::selfPath, self.c_str());
    sfx::selfFile = win::_lopen(sfx::selfPath, win::OF_READ);
}

int RunOnce(const std::string& folder) {
    win::lstrcpy(sfx::unzipToFolder, folder.c_str());
    win::AnsiToOem(sfx::unzipToFolder, sfx::unzipToFolder);
    sfx::overwriteFlag = 1;
    sfx::filesUnzipped = 0;
    return sfx::ExtractAll();
}

// The write path alone over the same bytes, held in memory beforehand: CRC-32, a write and a
// poll per 2048-byte piece, into as many fresh files as the run writes, each made and named as a
// run makes and names it (the platform gathers the pieces into fewer writes). For comparison,
// with a writeSize: the same bytes handed to the system directly in writes of that size.
double WritePathSeconds(const std::string& folder, const std::vector<std::string>& data,
                        size_t writeSize = 0) {
    Shell("rm -rf " + folder + " && mkdir -p " + folder);
    win::HFOLDER into = win::OpenFolder(folder.c_str());
    auto start = Clock::now();
    for (size_t i = 0; i < data.size(); ++i) {
        std::string name = std::to_string(i);
        if (writeSize != 0) {
            int fd = open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            for (size_t at = 0; at < data[i].size(); at += writeSize)
                if (write(fd, data[i].data() + at, std::min(writeSize, data[i].size() - at)) < 0)
                    abort();
            close(fd);
            continue;
        }
        win::HFILE file = win::CreateFileIn(into, name.c_str(), 0);
        sfx::runningCrc = 0xFFFFFFFF;
        for (size_t at = 0; at < data[i].size(); at += sfx::kPieceSize) {
            auto piece =
                static_cast<uint16_t>(std::min<size_t>(sfx::kPieceSize, data[i].size() - at));
            memcpy(sfx::outputBlock, data[i].data() + at, piece);
            sfx::Crc32Update(sfx::outputBlock, piece);
            win::_lwrite(file, sfx::outputBlock, piece);
            sfx::PollForAbort();
        }
        if (win::CommitFile(file) != win::Commit::kDone) abort();
    }
    double seconds = Seconds(start);
    win::CloseFolder(into);
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/tarvel-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    if (argc == 3 && strcmp(argv[1], "--once") == 0) {
        OpenSelfFile(argv[2]);
        auto start = Clock::now();
        int code = RunOnce(root + "/ours");
        printf("one run: code %d, %.3f s, %u files\n", code, Seconds(start), sfx::filesUnzipped);
        Shell("rm -rf " + root);
        return code;
    }
    size_t megabytes = argc > 1 ? strtoul(argv[1], nullptr, 10) : 128;
    int runs = argc > 2 ? atoi(argv[2]) : 3;
    WriteTree(root + "/src", megabytes);
    std::string archive = root + "/big.zip";
    if (Shell("cd " + root + "/src && zip -qr -6 ../big.zip .") != 0) return 1;
    struct stat info;
    stat(archive.c_str(), &info);
    OpenSelfFile(archive);

    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        Shell("rm -rf " + root + "/ours");
        auto start = Clock::now();
        int code = RunOnce(root + "/ours");
        double took = Seconds(start);
        if (code != 0) {
            fprintf(stderr, "run ended with code %d\n", code);
            return 1;
        }
        best = std::min(best, took);
    }
    double unzipBest = 1e9;
    for (int i = 0; i < runs; ++i) {
        Shell("rm -rf " + root + "/theirs");
        auto start = Clock::now();
        Shell("unzip -qq " + archive + " -d " + root + "/theirs");
        unzipBest = std::min(unzipBest, Seconds(start));
    }
    std::vector<std::string> data;
    for (int i = 0;; ++i) {
        std::string name =
            root + "/ours/" + (i % 4 == 3 ? "bin/" : "text/") + std::to_string(i) + ".dat";
        if (access(name.c_str(), F_OK) != 0) break;
        data.push_back(ReadAll(name));
    }
    double writeBest = 1e9;
    for (int i = 0; i < runs; ++i)
        writeBest = std::min(writeBest, WritePathSeconds(root + "/written", data));

    double largeBest = 1e9;
    for (int i = 0; i < runs; ++i)
        largeBest = std::min(largeBest, WritePathSeconds(root + "/written", data, 65536));
    double output = static_cast<double>(megabytes);
    printf("archive: %zu MB of files in %u entries, %.1f MB packed\n", megabytes,
           sfx::filesUnzipped, static_cast<double>(info.st_size) / (1 << 20));
    printf("this program: %.3f s (%.0f MB/s of output), best of %d\n", best, output / best, runs);
    printf("unzip:        %.3f s (%.0f MB/s of output); ratio %.2f\n", unzipBest,
           output / unzipBest, best / unzipBest);
    printf("write path alone (CRC-32, write and poll per 2048 bytes; files made and named as a run "
           "does): %.3f s, %.0f%% of a run; "
           "decoding and reading the rest: %.3f s\n",
           writeBest, 100 * writeBest / best, best - writeBest);
    printf("the same bytes written straight to the system in 64 KB writes (no CRC-32, no poll): "
           "%.3f s\n",
           largeBest);
    Shell("rm -rf " + root);
    return 0;
}
