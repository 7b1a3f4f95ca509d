/*
 * Builds a ZIP archive in memory. Add appends one entry's local header, name, extra field and data
 * to out_, and keeps in central_ what the directory will repeat. Finish then writes the central
 * directory from that list and closes with the end record. Both append to the same buffer and
 * Finish clears nothing, so it belongs once, after the last Add. The overrides in an entry change
 * what the records claim, not the data bytes written.
 */
#include "zip_writer.h"

#include <zlib.h>

namespace fixture {

// Low byte first, as ZIP stores its numbers: 0x4B50 goes out as 50 4B, the letters PK.
void Put16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(Bytes& out, uint32_t value) {
    Put16(out, static_cast<uint16_t>(value));
    Put16(out, static_cast<uint16_t>(value >> 16));
}

uint32_t Crc32(const std::string& data) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string DeflateRaw(const std::string& data) {
    z_stream z{};
    // Negative window bits give a bare DEFLATE stream without zlib's header and trailer, which is
    // the form method 8 holds.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // The worst-case size, so that the single Z_FINISH call has room for the whole stream; the
    // surplus is cut off by total_out.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void ZipWriter::Add(const Entry& e) {
    std::string stored = e.method == 8 ? DeflateRaw(e.data) : e.data;
    // Negative means no override, so even 0 can be forced. The checksum covers the uncompressed
    // data whatever the method.
    uint32_t crc = e.crcOverride >= 0 ? static_cast<uint32_t>(e.crcOverride) : Crc32(e.data);
    uint32_t compressed = e.compressedSizeOverride >= 0
                              ? static_cast<uint32_t>(e.compressedSizeOverride)
                              : static_cast<uint32_t>(stored.size());
    auto size = static_cast<uint32_t>(e.data.size());
    // Must come before the signature is written: out_.size() is then the offset of this local
    // header, counting any Raw bytes ahead of it.
    central_.push_back({e, crc, compressed, size, static_cast<uint32_t>(out_.size())});
    Put32(out_, 0x04034B50);
    Put16(out_, 20);
    Put16(out_, e.flags);
    Put16(out_, e.method);
    Put16(out_, e.modTime);
    Put16(out_, e.modDate);
    Put32(out_, e.zeroLocalSizes ? 0 : crc);
    Put32(out_, e.zeroLocalSizes ? 0 : compressed);
    Put32(out_, e.zeroLocalSizes ? 0 : size);
    Put16(out_, static_cast<uint16_t>(e.name.size()));
    Put16(out_, static_cast<uint16_t>(e.extra.size()));
    out_.insert(out_.end(), e.name.begin(), e.name.end());
    out_.insert(out_.end(), e.extra.begin(), e.extra.end());
    out_.insert(out_.end(), stored.begin(), stored.end());
    // The descriptor takes crc with its override, but the actual length of the stored bytes.
    if (e.flags & 8) {
        Put32(out_, 0x08074B50);
        Put32(out_, crc);
        Put32(out_, static_cast<uint32_t>(stored.size()));
        Put32(out_, size);
    }
}

Bytes ZipWriter::Finish(const std::string& comment) {
    auto start = static_cast<uint32_t>(out_.size());
    for (const Central& c : central_) {
        Put32(out_, 0x02014B50);
        Put16(out_, 20);
        Put16(out_, 20);
        Put16(out_, c.entry.flags);
        Put16(out_, c.entry.method);
        Put16(out_, c.entry.modTime);
        Put16(out_, c.entry.modDate);
        Put32(out_, c.crc);
        Put32(out_, c.compressed);
        Put32(out_, c.size);
        Put16(out_, static_cast<uint16_t>(c.entry.name.size()));
        Put16(out_, static_cast<uint16_t>(c.entry.extra.size()));
        Put16(out_, 0); // comment
        Put16(out_, 0);
        Put16(out_, 0);
        Put32(out_, 0);
        Put32(out_, c.offset);
        out_.insert(out_.end(), c.entry.name.begin(), c.entry.name.end());
        out_.insert(out_.end(), c.entry.extra.begin(), c.entry.extra.end());
    }
    // Measured before the end record is added, so it covers the directory alone.
    auto size = static_cast<uint32_t>(out_.size()) - start;
    Put32(out_, 0x06054B50);
    Put16(out_, 0);
    Put16(out_, 0);
    Put16(out_, static_cast<uint16_t>(central_.size()));
    Put16(out_, static_cast<uint16_t>(central_.size()));
    Put32(out_, size);
    Put32(out_, start);
    Put16(out_, static_cast<uint16_t>(comment.size()));
    out_.insert(out_.end(), comment.begin(), comment.end());
    return out_;
}

} // namespace fixture
