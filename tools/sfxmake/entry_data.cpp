#include "tools/sfxmake/entry_data.h"

#include <algorithm>
#include <libdeflate.h>
#include <memory>
#include <zlib.h>

#include "archive/zip_records.h"
#include "tools/sfxmake/archive_writer.h"
#include "tools/sfxmake/build_error.h"

namespace sfxmake {

namespace {

constexpr size_t kChunk = 1 << 20;
constexpr size_t kDictionary = 32 * 1024; // DEFLATE's window

[[noreturn]] void Changed(const InputFile& in) {
    throw BuildError(in.Path(), "changed while it was being read");
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

// Each thread keeps one compressor for the level it last used.
libdeflate_compressor* CompressorFor(int level) {
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor;
    thread_local int compressorLevel = 0;
    // The level is recorded only after the allocation succeeded; after a failure the pointer is
    // null, so the next call tries again. The thread keeps ownership: callers must not free the
    // result, and a call with another level makes it invalid.
    if (!compressor || compressorLevel != level) {
        compressor.reset(libdeflate_alloc_compressor(level));
        if (!compressor) throw std::bad_alloc();
        compressorLevel = level;
    }
    return compressor.get();
}

// A file that grows while it is read is taken as far as it has grown when its last piece is read,
// by up to a block more than planned, so that memory stays bounded, and never past the sizes that
// its local header has room for: without ZIP64 sizes, those of 32 bits.
uint64_t LargestEnd(uint64_t plannedEnd) {
    uint64_t largest = plannedEnd + kBlockSize;
    return NeedsZip64(plannedEnd) ? largest : std::min<uint64_t>(largest, zip::kLargest32);
}

// Reads from offset to the end of the file, however long it has become within LargestEnd.
std::vector<uint8_t> ReadToEnd(const InputFile& in, uint64_t offset, uint64_t plannedEnd) {
    std::vector<uint8_t> raw(static_cast<size_t>(plannedEnd - offset));
    size_t got = in.ReadSomeAt(offset, raw.data(), raw.size());
    raw.resize(got);
    uint8_t probe[4096];
    while (size_t more = in.ReadSomeAt(offset + raw.size(), probe, sizeof probe)) {
        raw.insert(raw.end(), probe, probe + more);
        if (offset + raw.size() > LargestEnd(plannedEnd)) Changed(in);
    }
    return raw;
}

CompressedPiece CompressWhole(const InputFile& in, uint64_t planned, int level) {
    CompressedPiece piece;
    std::vector<uint8_t> raw = ReadToEnd(in, 0, planned);
    piece.size = raw.size();
    piece.crc = static_cast<uint32_t>(libdeflate_crc32(0, raw.data(), raw.size()));
    if (!raw.empty()) {
        // Room for one byte less than the file: what does not fit there is not worth compressing.
        piece.bytes.resize(raw.size() - 1);
        size_t size = libdeflate_deflate_compress(CompressorFor(level), raw.data(), raw.size(),
                                                  piece.bytes.data(), piece.bytes.size());
        piece.bytes.resize(size);
    }
    if (piece.bytes.empty()) {
        piece.method = zip::kMethodStored;
        piece.bytes = std::move(raw);
    }
    return piece;
}

struct StreamEnder {
    z_stream* stream;
    ~StreamEnder() { deflateEnd(stream); }
};

// One block of a large file, as zlib writes it with the file's 32 KiB in front of it as its
// dictionary: the blocks of a file, end to end, are one DEFLATE stream.
CompressedPiece CompressBlock(const InputFile& in, const FilePiece& block, int level) {
    CompressedPiece piece;
    size_t history = static_cast<size_t>(std::min<uint64_t>(block.offset, kDictionary));
    std::vector<uint8_t> dictionary(history);
    in.ReadAt(block.offset - history, dictionary.data(), history);
    std::vector<uint8_t> raw;
    if (block.last) {
        raw = ReadToEnd(in, block.offset, block.offset + block.length);
        if (raw.size() < block.length) Changed(in);
    } else {
        raw.resize(static_cast<size_t>(block.length));
        if (in.ReadSomeAt(block.offset, raw.data(), raw.size()) != raw.size()) Changed(in);
    }
    piece.size = raw.size();
    piece.crc = static_cast<uint32_t>(libdeflate_crc32(0, raw.data(), raw.size()));
    size_t kept = std::min(raw.size(), kDictionary);
    piece.tail.assign(raw.end() - static_cast<std::ptrdiff_t>(kept), raw.end());

    z_stream stream{};
    if (deflateInit2(&stream, std::min(level, 9), Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    StreamEnder ender{&stream};
    if (history > 0) deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(history));
    piece.bytes.resize(deflateBound(&stream, static_cast<uLong>(raw.size())) + 64);
    stream.next_in = raw.data();
    stream.avail_in = static_cast<uInt>(raw.size());
    int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
    size_t written = 0;
    for (;;) {
        stream.next_out = piece.bytes.data() + written;
        stream.avail_out = static_cast<uInt>(piece.bytes.size() - written);
        int status = deflate(&stream, flush);
        written = piece.bytes.size() - stream.avail_out;
        if (status == Z_STREAM_END || (flush == Z_SYNC_FLUSH && stream.avail_out != 0)) break;
        if (status != Z_OK && status != Z_BUF_ERROR) throw std::bad_alloc();
        piece.bytes.resize(piece.bytes.size() * 2);
    }
    piece.bytes.resize(written);
    piece.dictionary = std::move(dictionary);
    return piece;
}

} // namespace

std::vector<FilePiece> PlanPieces(const std::vector<uint64_t>& sizes,
                                  const CompressionOptions& options) {
    std::vector<FilePiece> pieces;
    for (size_t file = 0; file < sizes.size(); ++file) {
        uint64_t size = sizes[file];
        // An empty file always ends up here, whatever the limit, and so still gets a piece; the
        // loop below would give it none.
        if (size <= options.wholeFileLimit) {
            pieces.push_back({file, 0, size, true, true, true});
            continue;
        }
        // With the default limit, a file of 64 MiB + 1 byte becomes 65 pieces: 64 full blocks and
        // a last one of 1 byte at offset 67108864.
        for (uint64_t offset = 0; offset < size; offset += kBlockSize) {
            uint64_t length = std::min(kBlockSize, size - offset);
            pieces.push_back({file, offset, length, false, offset == 0, offset + length == size});
        }
    }
    return pieces;
}

CompressedPiece CompressPiece(const std::string& path, const FilePiece& piece,
                              const CompressionOptions& options) {
    InputFile in(path);
    return piece.whole ? CompressWhole(in, piece.length, options.level)
                       : CompressBlock(in, piece, options.level);
}

// Reads in chunks, so memory use does not depend on the file's size. Bytes beyond size are not
// read.
void StoreFile(const std::string& path, uint64_t size, uint32_t crc, OutputFile& out) {
    InputFile in(path);
    std::vector<uint8_t> buffer(kChunk);
    uint64_t copied = 0;
    uint32_t again = 0;
    while (copied < size) {
        size_t piece = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - copied));
        if (in.ReadSomeAt(copied, buffer.data(), piece) != piece) Changed(in);
        again = static_cast<uint32_t>(libdeflate_crc32(again, buffer.data(), piece));
        out.Write(buffer.data(), piece);
        copied += piece;
    }
    // The CRC is known only after the last chunk, when the data has already gone to the output;
    // after a throw the output holds bytes that must not be kept.
    if (again != crc) Changed(in);
}

// A count of 0 reads and writes nothing. progress may be null.
void CopyData(const InputFile& in, uint64_t offset, uint64_t count, OutputFile& out,
              Progress* progress) {
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(count, kChunk)));
    while (count > 0) {
        size_t piece = static_cast<size_t>(std::min<uint64_t>(count, buffer.size()));
        in.ReadAt(offset, buffer.data(), piece);
        out.Write(buffer.data(), piece);
        offset += piece;
        count -= piece;
        if (progress != nullptr) progress->Advance(piece);
    }
}

} // namespace sfxmake
