// CRC-32 speed: Crc32Update in the 2048-byte pieces that output is written in and in the largest
// pieces it takes, the one-lookup-per-byte loop, and zlib's crc32 over the same pieces.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <zlib.h>

#include "startup/crc32.h"

namespace {

// Returns the best of five rounds, as interruptions by other work can only make a round slower. A
// round repeats whole passes over data until 0.2 s have gone by, which keeps the clock's own cost
// and resolution out of the figure.
template <typename Step>
double GigabytesPerSecond(const std::vector<uint8_t>& data, size_t piece, Step step) {
    using Clock = std::chrono::steady_clock;
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        size_t bytes = 0;
        auto start = Clock::now();
        double seconds = 0;
        do {
            for (size_t at = 0; at + piece <= data.size(); at += piece)
                step(data.data() + at, piece);
            // Counts whole pieces only, as the loop leaves a shorter tail out: 16777216 bytes in
            // pieces of 65535 make 256 pieces, 16776960 bytes, and the last 256 bytes are not
            // touched.
            bytes += data.size() / piece * piece;
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        } while (seconds < 0.2);
        best = std::max(best, bytes / seconds / 1e9);
    }
    return best;
}

} // namespace

int main() {
    sfx::BuildCrc32Table();
    std::vector<uint8_t> data(16 << 20);
    uint32_t x = 1;
    for (auto& byte : data)
        byte = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);

    // Crc32Update works on the bare register, so the caller sets it to all ones and inverts the
    // result; zlib's crc32 does both itself. Checked before any timing, so that no speed is
    // printed for a wrong sum.
    sfx::runningCrc = 0xFFFFFFFF;
    sfx::Crc32Update(data.data(), 65535);
    if (~sfx::runningCrc != crc32(0, data.data(), 65535)) {
        std::printf("CRC differs from zlib's\n");
        return 1;
    }

    std::printf("zlib %s\n%-8s %12s %12s %12s %10s\n", zlibVersion(), "piece", "ours GB/s",
                "byte loop", "zlib GB/s", "ours/zlib");
    // Being volatile, it forces every result to be stored and read back, so the compiler cannot
    // drop the calls whose sums nobody looks at.
    volatile uint32_t sink = 0;
    for (size_t piece : {2048u, 65535u}) {
        double ours = GigabytesPerSecond(data, piece, [](const uint8_t* p, size_t n) {
            sfx::Crc32Update(p, static_cast<uint16_t>(n));
        });
        double bytewise = GigabytesPerSecond(data, piece, [&](const uint8_t* p, size_t n) {
            sink = sfx::Crc32Bytewise(sink, p, static_cast<uint32_t>(n));
        });
        double zlib = GigabytesPerSecond(data, piece, [&](const uint8_t* p, size_t n) {
            sink = static_cast<uint32_t>(crc32(sink, p, static_cast<uInt>(n)));
        });
        std::printf("%-8zu %12.2f %12.2f %12.2f %10.2f\n", piece, ours, bytewise, zlib,
                    ours / zlib);
    }
    return 0;
}
