#include "tools/sfxmake/entry_data.h"

#include <algorithm>
#include <libdeflate.h>
#include <memory>
#include <vector>
#include <zlib.h>

#include "archive/zip_records.h"
#include "tools/sfxmake/build_error.h"

namespace sfxmake {

namespace {

constexpr uint64_t kLargestFile = 0xFFFFFFFE;
constexpr size_t kChunk = 1 << 20;

void Report(Progress* progress, uint64_t bytes) {
    if (progress != nullptr) progress->Advance(bytes);
}

[[noreturn]] void TooLarge(const InputFile& in) {
    throw BuildError(
        in.Path(), "has grown to 4 GiB − 1 bytes or more while being read, the ZIP64 marker; files "
                   "must be smaller than that");
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

void WriteWhole(const InputFile& in, OutputFile& out, ArchiveEntry& entry, int level,
                Progress* progress) {
    std::vector<uint8_t> raw(static_cast<size_t>(in.Size()));
    size_t got = in.ReadSomeAt(0, raw.data(), raw.size());
    raw.resize(got);
    // The file may have grown since it was looked at; take all of it.
    uint8_t probe[4096];
    while (size_t more = in.ReadSomeAt(raw.size(), probe, sizeof probe)) {
        raw.insert(raw.end(), probe, probe + more);
        if (raw.size() > kLargestFile) TooLarge(in);
    }
    entry.uncompressedSize = static_cast<uint32_t>(raw.size());
    entry.crc32 = libdeflate_crc32(0, raw.data(), raw.size());

    std::vector<uint8_t> packed;
    if (!raw.empty()) {
        std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
            libdeflate_alloc_compressor(level));
        if (!compressor) throw std::bad_alloc();
        // Room for one byte less than the file: what does not fit there is not worth compressing.
        packed.resize(raw.size() - 1);
        size_t size = libdeflate_deflate_compress(compressor.get(), raw.data(), raw.size(),
                                                  packed.data(), packed.size());
        packed.resize(size);
    }
    if (packed.empty()) {
        entry.method = zip::kMethodStored;
        entry.compressedSize = entry.uncompressedSize;
        out.Write(raw);
    } else {
        entry.method = zip::kMethodDeflated;
        entry.compressedSize = static_cast<uint32_t>(packed.size());
        out.Write(packed);
    }
    Report(progress, raw.size());
}

struct StreamEnder {
    z_stream* stream;
    ~StreamEnder() { deflateEnd(stream); }
};

void WriteStreamed(const InputFile& in, OutputFile& out, ArchiveEntry& entry, int level,
                   Progress* progress) {
    z_stream stream{};
    if (deflateInit2(&stream, std::min(level, 9), Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    StreamEnder ender{&stream};
    std::vector<uint8_t> raw(kChunk);
    std::vector<uint8_t> packed(kChunk);
    uint64_t dataStart = out.Position();
    uint64_t taken = 0;
    uint32_t crc = 0;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        size_t got = in.ReadSomeAt(taken, raw.data(), raw.size());
        taken += got;
        if (taken > kLargestFile) TooLarge(in);
        crc = static_cast<uint32_t>(libdeflate_crc32(crc, raw.data(), got));
        flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = raw.data();
        stream.avail_in = static_cast<uInt>(got);
        do {
            stream.next_out = packed.data();
            stream.avail_out = static_cast<uInt>(packed.size());
            deflate(&stream, flush);
            out.Write(packed.data(), packed.size() - stream.avail_out);
        } while (stream.avail_out == 0);
        Report(progress, got);
    }
    entry.uncompressedSize = static_cast<uint32_t>(taken);
    entry.crc32 = crc;
    uint64_t packedSize = out.Position() - dataStart;
    if (packedSize < taken) {
        entry.method = zip::kMethodDeflated;
        entry.compressedSize = static_cast<uint32_t>(packedSize);
        return;
    }
    // DEFLATE did not help: store the bytes instead, and check they are the ones just read.
    out.TruncateTo(dataStart);
    uint64_t copied = 0;
    uint32_t again = 0;
    while (copied < taken) {
        size_t got =
            in.ReadSomeAt(copied, raw.data(),
                          static_cast<size_t>(std::min<uint64_t>(raw.size(), taken - copied)));
        if (got == 0) break;
        again = static_cast<uint32_t>(libdeflate_crc32(again, raw.data(), got));
        out.Write(raw.data(), got);
        copied += got;
    }
    if (copied != taken || again != crc)
        throw BuildError(in.Path(), "changed while it was being read");
    entry.method = zip::kMethodStored;
    entry.compressedSize = entry.uncompressedSize;
}

} // namespace

void WriteFileData(const std::string& path, OutputFile& out, ArchiveEntry& entry,
                   const CompressionOptions& options, Progress* progress) {
    InputFile in(path);
    if (in.Size() > kLargestFile) TooLarge(in);
    if (in.Size() <= options.wholeFileLimit)
        WriteWhole(in, out, entry, options.level, progress);
    else
        WriteStreamed(in, out, entry, options.level, progress);
}

void CopyData(const InputFile& in, uint64_t offset, uint64_t count, OutputFile& out,
              Progress* progress) {
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(count, kChunk)));
    while (count > 0) {
        size_t piece = static_cast<size_t>(std::min<uint64_t>(count, buffer.size()));
        in.ReadAt(offset, buffer.data(), piece);
        out.Write(buffer.data(), piece);
        offset += piece;
        count -= piece;
        Report(progress, piece);
    }
}

} // namespace sfxmake
