// The decoding part of the floor that whole extractions are measured against: every deflated
// entry of a ZIP archive decoded by libdeflate, memory to memory on one core, as fast as it goes.
// Prints the best of seven passes in seconds, and what was decoded.
//
//   bench_floor ARCHIVE
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include <libdeflate.h>

#include "archive/little_endian.h"
#include "archive/zip_records.h"

namespace {

struct Entry {
    // Points into the archive's bytes in memory, so that vector must outlive the entry and not be
    // resized.
    const uint8_t* packed;
    size_t packedSize;
    size_t size;
};

// The deflated entries, found through the central directory (no ZIP64, no comment past 64 KiB).
std::vector<Entry> DeflatedEntries(const std::vector<uint8_t>& zip) {
    std::vector<Entry> entries;
    // Starts at the last place where a whole end record fits and searches backwards, past a
    // comment if there is one. A file shorter than the record gives 0, which means not found.
    size_t end = zip.size() < zip::kEndRecordSize ? 0 : zip.size() - zip::kEndRecordSize;
    while (end > 0 && sfx::Load32(&zip[end]) != zip::kEndSignature)
        --end;
    if (end == 0) return entries;
    size_t at = sfx::Load32(&zip[end + zip::kEndCentralOffset]);
    for (unsigned n = sfx::Load16(&zip[end + zip::kEndEntries]); n > 0; --n) {
        if (at + zip::kCentralHeaderSize > zip.size()) break;
        const uint8_t* central = &zip[at];
        size_t local = sfx::Load32(central + zip::kCentralLocalOffset);
        if (local + zip::kLocalHeaderSize > zip.size()) break;
        const uint8_t* header = &zip[local];
        // The local header's own name and extra lengths count here, since they can differ from the
        // central ones. A header at 100 with a 5-byte name and 28 bytes of extra field puts the
        // data at 163.
        size_t data = local + zip::kLocalHeaderSize + sfx::Load16(header + zip::kLocalNameLength) +
                      sfx::Load16(header + zip::kLocalExtraLength);
        // Both sizes come from the central directory, because a local header may leave them zero
        // when a data descriptor follows the data.
        size_t packed = sfx::Load32(central + zip::kCentralCompressedSize);
        if (sfx::Load16(central + zip::kCentralMethod) == 8 && data + packed <= zip.size())
            entries.push_back(
                {&zip[data], packed, sfx::Load32(central + zip::kCentralUncompressedSize)});
        // A central header is followed by its name, extra field and comment; the next header
        // starts behind all three.
        at += zip::kCentralHeaderSize + sfx::Load16(central + zip::kCentralNameLength) +
              sfx::Load16(central + zip::kCentralExtraLength) +
              sfx::Load16(central + zip::kCentralCommentLength);
    }
    return entries;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_floor ARCHIVE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> zip{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<Entry> entries = DeflatedEntries(zip);
    size_t largest = 0, total = 0;
    for (const Entry& entry : entries) {
        largest = std::max(largest, entry.size);
        total += entry.size;
    }
    // One buffer, made before the timing starts, serves every entry in turn; the extra byte keeps
    // it from being empty when there is nothing to decode.
    std::vector<uint8_t> output(largest + 1);
    libdeflate_decompressor* decoder = libdeflate_alloc_decompressor();
    double best = 1e9;
    for (int pass = 0; pass < 7; ++pass) {
        auto start = std::chrono::steady_clock::now();
        for (const Entry& entry : entries) {
            // With no place given for the produced size, libdeflate reports success only if the
            // output fills exactly entry.size bytes, so a wrong length ends the run too.
            if (libdeflate_deflate_decompress(decoder, entry.packed, entry.packedSize,
                                              output.data(), entry.size,
                                              nullptr) != LIBDEFLATE_SUCCESS) {
                std::fprintf(stderr, "bench_floor: an entry does not decode\n");
                return 1;
            }
        }
        // The fastest pass is the one least disturbed by other work on the machine.
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    libdeflate_free_decompressor(decoder);
    std::printf("%.6f seconds, %zu entries, %zu bytes\n", best, entries.size(), total);
    return 0;
}
