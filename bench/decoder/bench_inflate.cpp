// Decodes the same raw DEFLATE streams with our decoder, zlib and libdeflate, memory to memory,
// and prints each one's speed in MB/s of output and our ratio to the others.
//
// The data sets: text (the C headers of this machine), binaries (its programs), both cut into
// 128 KB pieces compressed by zlib at level 6; and every deflated entry of a mixed tree zipped
// with `zip -9`. A stream is at most 65535 bytes, the most that memory mode takes in one piece.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

#include "archive/buffered_io.h"
#include "archive/local_header.h"
#include "inflate/inflate.h"
#include "startup/buffers.h"

namespace fs = std::filesystem;

namespace {

struct Stream {
    std::vector<uint8_t> packed;
    std::vector<uint8_t> original;
};

// The streams that are decoded together and reported as one row. Streams go in through Add, which
// keeps both byte totals in step with the list; the printed MB and ratio come from these totals.
struct DataSet {
    std::string name;
    std::vector<Stream> streams;
    size_t originalBytes = 0;
    size_t packedBytes = 0;
    void Add(Stream stream) {
        // The sizes are taken before the move, which leaves the vectors of stream without their
        // contents.
        originalBytes += stream.original.size();
        packedBytes += stream.packed.size();
        streams.push_back(std::move(stream));
    }
};

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Deflate(const uint8_t* data, size_t size, int level) {
    z_stream z{};
    // Negative window bits ask zlib for raw DEFLATE with a 32 KB window and no zlib header or
    // checksum, the bare form that all three decoders are given here.
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size these settings can produce, so a single deflate call
    // with Z_FINISH completes the stream; the vector is then cut to the bytes really written.
    std::vector<uint8_t> out(deflateBound(&z, size));
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Regular files under root, in a stable order, until limit bytes are gathered.
std::vector<uint8_t> Gather(const fs::path& root, size_t limit, bool (*wanted)(const fs::path&)) {
    std::vector<fs::path> files;
    for (auto it =
             fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied);
         it != fs::recursive_directory_iterator(); ++it) {
        // The calls that take an error code do not throw, so an entry that vanishes or cannot be
        // examined is passed over. Symbolic links are left out, which keeps a file with several
        // linked names from being gathered more than once.
        std::error_code error;
        if (it->is_regular_file(error) && !it->is_symlink(error) && wanted(it->path()))
            files.push_back(it->path());
    }
    // Directory order is unspecified, and limit ends the gathering early, so without the sort the
    // order would decide which files are in the set, and results from two runs could not be
    // compared.
    std::sort(files.begin(), files.end());
    std::vector<uint8_t> data;
    for (const fs::path& file : files) {
        std::vector<uint8_t> bytes = ReadFile(file);
        data.insert(data.end(), bytes.begin(), bytes.end());
        if (data.size() >= limit) break;
    }
    // The last file may carry the data past limit; it is cut in its middle, so the set holds
    // exactly limit bytes whenever the folder has that many.
    if (data.size() > limit) data.resize(limit);
    return data;
}

DataSet Pieces(const std::string& name, const std::vector<uint8_t>& data) {
    DataSet set{name, {}};
    constexpr size_t kPiece = 128 * 1024;
    for (size_t at = 0; at < data.size(); at += kPiece) {
        size_t size = std::min(kPiece, data.size() - at);
        Stream stream{Deflate(data.data() + at, size, 6),
                      {data.begin() + at, data.begin() + at + size}};
        // A stream must fit the decoder's 16-bit input count. A full piece has 131072 bytes, so it
        // stays only when it packs to less than half; pieces that hardly compress, such as data
        // already compressed, drop out, and the set can be smaller than what was gathered.
        if (stream.packed.size() <= 0xFFFF) set.Add(std::move(stream));
    }
    return set;
}

uint32_t Le32(const uint8_t* p) {
    // The lower three bytes fit an int after their shifts, but a top byte of 0x80 or more would
    // reach the sign bit, hence the cast before its shift.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The deflated entries of an archive that `zip -9` makes of the given folders.
DataSet ZippedTree(const std::vector<std::string>& folders) {
    DataSet set{"zip -9 tree", {}};
    // The process ID in the name keeps runs that go on at the same time from writing to each
    // other's archive.
    fs::path archive =
        fs::temp_directory_path() / ("bench-inflate-" + std::to_string(getpid()) + ".zip");
    std::string command = "zip -q -9 -r -X " + archive.string();
    for (const std::string& folder : folders)
        command += " " + folder;
    if (std::system((command + " >/dev/null 2>&1").c_str()) > 1) return set; // 0, or 1 for warnings
    std::vector<uint8_t> zip = ReadFile(archive);
    fs::remove(archive);
    z_stream z{};
    inflateInit2(&z, -15);
    // Goes from one local header to the next and stops at the first record with another signature,
    // which in a finished archive is the central directory.
    for (size_t at = 0; at + 30 <= zip.size() && Le32(&zip[at]) == 0x04034b50;) {
        const uint8_t* h = &zip[at];
        unsigned method = h[8] | h[9] << 8;
        uint32_t packed = Le32(h + 18);
        uint32_t original = Le32(h + 22);
        // The data starts behind the 30 fixed bytes, the name (length at offset 26) and the extra
        // field (length at 28). For a header at 0 with a 9-byte name and no extra field that is
        // 39.
        size_t data = at + 30 + (h[26] | h[27] << 8) + (h[28] | h[29] << 8);
        if (data + packed > zip.size()) break;
        // Stored entries, empty ones and those over the 16-bit input count are not decoded, but
        // the step at the loop's end still passes over their data.
        if (method == 8 && packed <= 0xFFFF && original > 0) {
            Stream stream{{zip.begin() + data, zip.begin() + data + packed},
                          std::vector<uint8_t>(original)};
            // zlib supplies the original bytes that our decoder is later compared with. One
            // z_stream serves all entries and is reset for each. The output room is exactly the
            // size in the header, and an entry whose stream does not end within it is left out.
            inflateReset(&z);
            z.next_in = stream.packed.data();
            z.avail_in = packed;
            z.next_out = stream.original.data();
            z.avail_out = original;
            if (inflate(&z, Z_FINISH) == Z_STREAM_END) set.Add(std::move(stream));
        }
        at = data + packed;
    }
    inflateEnd(&z);
    return set;
}

// The one output buffer of all three decoders. main sizes it to the largest original of a set
// before that set is decoded, so no decoder allocates or grows it while it is timed.
std::vector<uint8_t> output;

bool OursOnce(const Stream& stream) {
    sfx::MemoryInflation inflated =
        sfx::InflateInMemory(stream.packed.data(), static_cast<uint16_t>(stream.packed.size()),
                             output.data(), static_cast<unsigned>(output.size()));
    return inflated.result == sfx::kInflateOk && inflated.produced == stream.original.size();
}

// Set up once in main and merely reset for each stream, so that zlib's allocations stay out of the
// timing, as do those of libdeflateDecoder below.
z_stream zlibStream;
bool ZlibOnce(const Stream& stream) {
    inflateReset(&zlibStream);
    zlibStream.next_in = const_cast<Bytef*>(stream.packed.data());
    zlibStream.avail_in = static_cast<uInt>(stream.packed.size());
    zlibStream.next_out = output.data();
    zlibStream.avail_out = static_cast<uInt>(output.size());
    return inflate(&zlibStream, Z_FINISH) == Z_STREAM_END;
}

libdeflate_decompressor* libdeflateDecoder;
bool LibdeflateOnce(const Stream& stream) {
    size_t produced = 0;
    return libdeflate_deflate_decompress(libdeflateDecoder, stream.packed.data(),
                                         stream.packed.size(), output.data(),
                                         stream.original.size(), &produced) == LIBDEFLATE_SUCCESS;
}

// MB/s of output for one pass of at least a fifth of a second over the whole set.
double Pass(const DataSet& set, bool (*decode)(const Stream&)) {
    using Clock = std::chrono::steady_clock;
    // The clock is looked at only after a whole pass over the set, so every stream weighs the same
    // in the figure: a set that takes 0.15 s is decoded twice, and 0.3 s are divided into twice
    // its bytes.
    size_t bytes = 0;
    auto start = Clock::now();
    double seconds = 0;
    do {
        for (const Stream& stream : set.streams) {
            // A failed decode ends the program, since the bytes counted for it would make the
            // speed meaningless.
            if (!decode(stream)) {
                std::fprintf(stderr, "decode failed\n");
                std::exit(1);
            }
            bytes += stream.original.size();
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (seconds < 0.2);
    return bytes / seconds / 1e6;
}

// The best pass of each decoder, their passes taking turns so that a busy machine slows all three
// alike.
void Measure(const DataSet& set, double& ours, double& zlib, double& libdeflate) {
    ours = zlib = libdeflate = 0;
    // Each decoder keeps its fastest of seven passes, as other load on the machine can only slow a
    // pass down.
    for (int round = 0; round < 7; ++round) {
        ours = std::max(ours, Pass(set, OursOnce));
        zlib = std::max(zlib, Pass(set, ZlibOnce));
        libdeflate = std::max(libdeflate, Pass(set, LibdeflateOnce));
    }
}

// Decodes each stream with our decoder and compares the result byte by byte. OursOnce comes first
// because it also checks the length, without which the comparison could take in bytes left over
// from an earlier stream.
bool Verify(const DataSet& set) {
    for (const Stream& stream : set.streams)
        if (!OursOnce(stream) ||
            std::memcmp(output.data(), stream.original.data(), stream.original.size()) != 0)
            return false;
    return true;
}

} // namespace

// Usage: bench_inflate [MB] [--profile NAME [PASSES]]. MB is how much text and how many binaries to
// gather (16 by default). With --profile only the data set NAME (text, binaries or zip) is decoded,
// PASSES times (1 by default), by our decoder alone: a run for callgrind or perf, whose counts per
// byte out are steady on a busy machine.
int main(int argc, char** argv) {
    size_t limit = 16u << 20;
    const char* profiled = nullptr;
    int passes = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--profile") == 0 && i + 1 < argc) {
            profiled = argv[++i];
            // The argument after NAME is taken as PASSES only when it starts with a digit, so
            // "--profile zip 5" means five passes. A size in MB therefore has to stand before
            // --profile, as in "8 --profile text".
            if (i + 1 < argc && std::isdigit(static_cast<unsigned char>(argv[i + 1][0])))
                passes = std::atoi(argv[++i]);
        } else
            limit = std::strtoul(argv[i], nullptr, 10) << 20;
    }
    if (!sfx::AllocateBuffers()) return 1;
    inflateInit2(&zlibStream, -15);
    libdeflateDecoder = libdeflate_alloc_decompressor();

    // Without --profile every set is wanted; with it only the one of that name, so that the others
    // are not even gathered or compressed.
    auto wanted = [&](const char* name) {
        return profiled == nullptr || std::strcmp(profiled, name) == 0;
    };
    std::vector<DataSet> sets;
    if (wanted("text"))
        sets.push_back(Pieces("text", Gather("/usr/include", limit, [](const fs::path& p) {
                                  return p.extension() == ".h";
                              })));
    if (wanted("binaries"))
        sets.push_back(
            Pieces("binaries", Gather("/usr/bin", limit, [](const fs::path&) { return true; })));
    if (wanted("zip"))
        sets.push_back(
            ZippedTree({"/usr/lib/python3.11/email", "/usr/lib/python3.11/json",
                        "/usr/lib/python3.11/asyncio", "/usr/lib/python3.11/lib-dynload",
                        "/usr/lib/python3.11/encodings", "/usr/share/doc/zip", "/usr/bin/zip"}));
    // Comes about only when --profile names an unknown set, so profiled is not null in the
    // message.
    if (sets.empty()) {
        std::fprintf(stderr, "no data set %s (text, binaries, zip)\n", profiled);
        return 2;
    }

    if (profiled != nullptr) {
        // With --profile at most one name matches, so the first set is the only one.
        const DataSet& set = sets[0];
        size_t largest = 0;
        for (const Stream& s : set.streams)
            largest = std::max(largest, s.original.size());
        output.assign(largest, 0);
        // Each pass goes through Verify, so the profile also holds the comparison with the
        // originals, and a wrong result ends the run at once.
        for (int pass = 0; pass < passes; ++pass)
            if (!Verify(set)) {
                std::printf("%s: our output differs\n", set.name.c_str());
                return 1;
            }
        std::printf("%s: %zu streams, %zu bytes out and %zu packed a pass, %d passes\n",
                    set.name.c_str(), set.streams.size(), set.originalBytes, set.packedBytes,
                    passes);
        return 0;
    }

    std::printf("zlib %s, libdeflate %s\n", zlibVersion(), LIBDEFLATE_VERSION_STRING);
    std::printf("%-12s %7s %9s %9s %9s %9s %10s %10s\n", "data", "streams", "MB", "ratio", "ours",
                "zlib", "libdeflate", "");
    std::printf("%-12s %7s %9s %9s %9s %9s %10s %10s\n", "", "", "(out)", "(packed)", "MB/s",
                "MB/s", "MB/s", "ours/zlib  ours/libdeflate");
    for (const DataSet& set : sets) {
        size_t largest = 0;
        for (const Stream& s : set.streams)
            largest = std::max(largest, s.original.size());
        // Besides making room for the largest stream, this writes every byte of the buffer, so its
        // memory is already in place when the timing starts.
        output.assign(largest, 0);
        // Correctness comes before speed: no row is printed for a set that our decoder gets wrong.
        if (!Verify(set)) {
            std::printf("%s: our output differs\n", set.name.c_str());
            return 1;
        }
        double ours;
        double zlib;
        double libdeflate;
        Measure(set, ours, zlib, libdeflate);
        // MB here means 1000000 bytes, while the limit on the command line counts units of
        // 1048576, so 16 asked for can show as up to 16.8. The packed ratio is packed over
        // original size: 0.250 means a quarter.
        std::printf("%-12s %7zu %9.1f %9.3f %9.0f %9.0f %10.0f %10.2f %6.2f\n", set.name.c_str(),
                    set.streams.size(), set.originalBytes / 1e6,
                    double(set.packedBytes) / double(set.originalBytes), ours, zlib, libdeflate,
                    ours / zlib, ours / libdeflate);
    }
    inflateEnd(&zlibStream);
    libdeflate_free_decompressor(libdeflateDecoder);
    return 0;
}
