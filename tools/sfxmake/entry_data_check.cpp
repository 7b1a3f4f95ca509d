/*
 * Runs an entry's data through a decoder and reports the size and CRC-32 of the result.
 * DecodeEntryData picks one of three routes by method and promised size: stored, whole or
 * streamed. Bad DEFLATE data is not thrown but returned as a problem text with ok false. The
 * recorded CRC is not among the inputs, so comparing it, and the exact size, with what came out is
 * left to the caller.
 */
#include "tools/sfxmake/entry_data_check.h"

#include <algorithm>
#include <libdeflate.h>
#include <memory>
#include <vector>
#include <zlib.h>

#include "archive/zip_records.h"

namespace sfxmake {

namespace {

constexpr size_t kChunk = 1 << 20;
constexpr char kDamaged[] = "has damaged DEFLATE data";

// The program's walk goes on behind the whole compressed size, other tools stop at the stream's
// end; bytes between the two (a hidden local header, say) would be read by neither the same way.
std::string BehindTheEnd(uint64_t bytes) {
    return "has " + std::to_string(bytes) + " bytes behind the end of its DEFLATE stream";
}

// Goes by compressedSize alone, so a differing uncompressedSize does not make ok false; it shows
// only in the size returned.
DecodedData DecodeStored(const InputFile& file, const EntryData& data) {
    DecodedData decoded;
    std::vector<uint8_t> buffer(
        static_cast<size_t>(std::min<uint64_t>(data.compressedSize, kChunk)));
    uint64_t left = data.compressedSize;
    uint64_t at = data.offset;
    while (left > 0) {
        size_t piece = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        file.ReadAt(at, buffer.data(), piece);
        decoded.crc = static_cast<uint32_t>(libdeflate_crc32(decoded.crc, buffer.data(), piece));
        at += piece;
        left -= piece;
    }
    decoded.size = data.compressedSize;
    decoded.ok = true;
    return decoded;
}

// Holds both the packed and the unpacked data in memory, which is why DecodeEntryData sends only
// entries up to its limit here.
DecodedData DecodeWhole(const InputFile& file, const EntryData& data) {
    DecodedData decoded;
    std::vector<uint8_t> packed(data.compressedSize);
    file.ReadAt(data.offset, packed.data(), packed.size());
    // One byte more than the header promises shows an entry that decodes to too much.
    std::vector<uint8_t> unpacked(static_cast<size_t>(data.uncompressedSize) + 1);
    struct Freer {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    std::unique_ptr<libdeflate_decompressor, Freer> decoder(libdeflate_alloc_decompressor());
    if (!decoder) throw std::bad_alloc();
    size_t used = 0, size = 0;
    // With 100 bytes promised the buffer holds 101. A stream of 101 bytes still succeeds and
    // reports size 101, and a longer one runs out of space, so ok alone does not prove that the
    // size matches.
    libdeflate_result result =
        libdeflate_deflate_decompress_ex(decoder.get(), packed.data(), packed.size(),
                                         unpacked.data(), unpacked.size(), &used, &size);
    // Success means only that the stream came to its end; the input used must also be the entry's
    // whole compressed size.
    if (result == LIBDEFLATE_SUCCESS && used < packed.size()) {
        decoded.problem = BehindTheEnd(packed.size() - used);
    } else if (result == LIBDEFLATE_SUCCESS) {
        decoded.ok = true;
        decoded.size = size;
        decoded.crc = libdeflate_crc32(0, unpacked.data(), size);
    } else if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
        decoded.problem =
            "decodes to more than its " + std::to_string(data.uncompressedSize) + " bytes";
    } else {
        decoded.problem = kDamaged;
    }
    return decoded;
}

DecodedData DecodeStreamed(const InputFile& file, const EntryData& data) {
    DecodedData decoded;
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) throw std::bad_alloc();
    std::vector<uint8_t> packed(kChunk), unpacked(kChunk);
    uint64_t left = data.compressedSize;
    uint64_t at = data.offset;
    int status = Z_OK;
    while (status == Z_OK) {
        // Refills only when zlib has used up the chunk, because next_in points into the same
        // buffer that the read overwrites.
        if (stream.avail_in == 0 && left > 0) {
            size_t piece = static_cast<size_t>(std::min<uint64_t>(left, packed.size()));
            file.ReadAt(at, packed.data(), piece);
            at += piece;
            left -= piece;
            stream.next_in = packed.data();
            stream.avail_in = static_cast<uInt>(piece);
        }
        stream.next_out = unpacked.data();
        stream.avail_out = static_cast<uInt>(unpacked.size());
        status = inflate(&stream, Z_NO_FLUSH);
        size_t got = unpacked.size() - stream.avail_out;
        // Size and CRC are added up chunk by chunk, so the output buffer can be reused each round
        // and memory stays at two 1 MiB buffers.
        decoded.crc = static_cast<uint32_t>(libdeflate_crc32(decoded.crc, unpacked.data(), got));
        decoded.size += got;
        // No progress and no input left means that the stream is cut short. Without this break the
        // next line would set the status back to Z_OK and the loop would never end.
        if (status == Z_BUF_ERROR && left == 0 && stream.avail_in == 0) break;
        if (status == Z_BUF_ERROR) status = Z_OK;
    }
    // Counts both what was never read and what zlib left in its buffer. If a stream ends after
    // 1048500 of 1048676 bytes, 76 remain in the first chunk and 100 in the file: 176 behind the
    // end.
    uint64_t behind = left + stream.avail_in;
    inflateEnd(&stream);
    if (status == Z_STREAM_END && behind > 0)
        decoded.problem = BehindTheEnd(behind);
    else if (status == Z_STREAM_END)
        decoded.ok = true;
    else
        decoded.problem = status == Z_DATA_ERROR ? kDamaged : "has DEFLATE data that ends early";
    return decoded;
}

} // namespace

// The promised size only chooses the route. Data that turns out larger than a small promise is
// stopped by the buffer in DecodeWhole, and a promise above the limit costs no memory, since
// DecodeStreamed allocates nothing by it.
DecodedData DecodeEntryData(const InputFile& file, const EntryData& data, uint64_t wholeLimit) {
    if (data.method == zip::kMethodStored) return DecodeStored(file, data);
    if (data.uncompressedSize <= wholeLimit) return DecodeWhole(file, data);
    return DecodeStreamed(file, data);
}

} // namespace sfxmake
