/*
 * Builds ZIP archives in memory by appending records to one growing byte buffer. Each added entry
 * puts its local header, name, extra field, packed data and optional descriptor there at once, and
 * what the central directory must later repeat is kept aside. Finishing writes that directory from
 * the kept values, followed by the end records. Offsets are read from the buffer's size just
 * before a record is appended, so raw bytes put in between entries shift later offsets correctly.
 * The free functions below make the packed data and the extra field blocks.
 */
#include "support/zip_writer.h"

#include <algorithm>
#include <zlib.h>

#include "archive/little_endian.h"

namespace tarvel_test {

namespace {

// Appends a record of size bytes, zero-filled, and returns its first byte for the fields.
uint8_t* NewRecord(Bytes& out, unsigned size, uint32_t signature) {
    // Growing the buffer may move it, so the returned pointer holds only until the next append: a
    // record's fields must be filled in before anything else is added.
    out.resize(out.size() + size, 0);
    uint8_t* record = out.data() + out.size() - size;
    sfx::Store32(record, signature);
    return record;
}

void Append(Bytes& out, const std::string& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Least significant byte first: 0x0102 becomes 02 01 and six zero bytes.
std::string Le64(uint64_t value) {
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>(value >> (8 * i));
    return out;
}

// A block is a 2-byte id, a 2-byte length and the data. The length leaves out these four bytes:
// two 8-byte sizes give length 16 and a block of 20 bytes.
std::string ExtraBlock(uint16_t id, const std::string& data) {
    std::string block(4, '\0');
    sfx::Store16(reinterpret_cast<uint8_t*>(block.data()), id);
    sfx::Store16(reinterpret_cast<uint8_t*>(block.data()) + 2, static_cast<uint16_t>(data.size()));
    return block + data;
}

} // namespace

std::string Zip64Block(const std::vector<uint64_t>& values) {
    std::string data;
    for (uint64_t value : values)
        data += Le64(value);
    return ExtraBlock(zip::kZip64ExtraId, data);
}

uint32_t Crc32(const std::string& data) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string DeflateRaw(const std::string& data) {
    // Zeroed fields make zlib use its own allocator. The negative window bits select raw DEFLATE,
    // without the zlib header and trailer, which ZIP data must not have.
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets a single deflate call with Z_FINISH complete; the string is cut
    // to the real length afterwards.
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

void ZipWriter::Add(const ZipEntry& e) {
    using namespace zip;
    std::string stored = e.method == kMethodDeflated ? DeflateRaw(e.data) : e.data;
    // A negative override means none, so 0 can itself be forced as a CRC.
    uint32_t crc = e.crcOverride >= 0 ? static_cast<uint32_t>(e.crcOverride) : Crc32(e.data);
    // An override changes the size in the headers and ZIP64 blocks only. The data and the
    // descriptor keep the real packed length.
    uint32_t compressed = e.compressedSizeOverride >= 0
                              ? static_cast<uint32_t>(e.compressedSizeOverride)
                              : static_cast<uint32_t>(stored.size());
    auto size = static_cast<uint32_t>(e.data.size());
    // The offset is taken before the local header is appended, so it points at that header's
    // signature.
    central_.push_back({e, crc, compressed, size, static_cast<uint32_t>(out_.size())});
    std::string extra = e.extra;
    if (e.zip64 && e.zip64Block)
        extra = (e.zip64Data ? ExtraBlock(kZip64ExtraId, *e.zip64Data)
                             : Zip64Block({size, compressed})) +
                extra;
    // Only the kept copy changes. The central block has the real block form even when the local
    // one is left out or replaced by zip64Data.
    if (e.zip64) central_.back().entry.extra = Zip64Block({size, compressed}) + e.extra;
    uint8_t* local = NewRecord(out_, kLocalHeaderSize, kLocalSignature);
    sfx::Store16(local + kLocalVersionNeeded, 20);
    sfx::Store16(local + kLocalFlags, e.flags);
    sfx::Store16(local + kLocalMethod, e.method);
    sfx::Store16(local + kLocalTime, e.modTime);
    sfx::Store16(local + kLocalDate, e.modDate);
    sfx::Store32(local + kLocalCrc, e.zeroLocalSizes ? 0 : crc);
    // The ZIP64 marker wins over zeroLocalSizes: with both set, the CRC is 0 but the sizes are
    // markers.
    sfx::Store32(local + kLocalCompressedSize, e.zip64            ? kZip64Marker32
                                               : e.zeroLocalSizes ? 0
                                                                  : compressed);
    sfx::Store32(local + kLocalUncompressedSize, e.zip64            ? kZip64Marker32
                                                 : e.zeroLocalSizes ? 0
                                                                    : size);
    sfx::Store16(local + kLocalNameLength, static_cast<uint16_t>(e.name.size()));
    sfx::Store16(local + kLocalExtraLength, static_cast<uint16_t>(extra.size()));
    Append(out_, e.name);
    Append(out_, extra);
    Append(out_, stored);
    if (e.flags & kFlagDescriptor && e.zip64) {
        uint8_t* descriptor = NewRecord(out_, kDescriptor64Size, kDescriptorSignature);
        sfx::Store32(descriptor + kDescriptorCrc, crc);
        // Packed size first, then unpacked, the reverse of the order in the ZIP64 block. One copy
        // fills both adjacent 8-byte fields.
        std::string sizes = Le64(stored.size()) + Le64(size);
        std::copy(sizes.begin(), sizes.end(), descriptor + kDescriptor64CompressedSize);
    } else if (e.flags & kFlagDescriptor) {
        uint8_t* descriptor = NewRecord(out_, kDescriptorSize, kDescriptorSignature);
        sfx::Store32(descriptor + kDescriptorCrc, crc);
        sfx::Store32(descriptor + kDescriptorCompressedSize, static_cast<uint32_t>(stored.size()));
        sfx::Store32(descriptor + kDescriptorUncompressedSize, size);
    }
}

// The directory goes into the same buffer and a copy is returned, so this is to be called once,
// after the last entry.
Bytes ZipWriter::Finish(const std::string& comment, bool zip64End) {
    using namespace zip;
    auto start = static_cast<uint32_t>(out_.size());
    for (const Central& c : central_) {
        uint8_t* header = NewRecord(out_, kCentralHeaderSize, kCentralSignature);
        sfx::Store16(header + kCentralVersionMadeBy, 20);
        sfx::Store16(header + kCentralVersionNeeded, 20);
        sfx::Store16(header + kCentralFlags, c.entry.flags);
        sfx::Store16(header + kCentralMethod, c.entry.method);
        sfx::Store16(header + kCentralTime, c.entry.modTime);
        sfx::Store16(header + kCentralDate, c.entry.modDate);
        sfx::Store32(header + kCentralCrc, c.crc);
        sfx::Store32(header + kCentralCompressedSize,
                     c.entry.zip64 ? kZip64Marker32 : c.compressed);
        sfx::Store32(header + kCentralUncompressedSize, c.entry.zip64 ? kZip64Marker32 : c.size);
        sfx::Store16(header + kCentralNameLength, static_cast<uint16_t>(c.entry.name.size()));
        sfx::Store16(header + kCentralExtraLength, static_cast<uint16_t>(c.entry.extra.size()));
        sfx::Store32(header + kCentralLocalOffset, c.offset);
        Append(out_, c.entry.name);
        Append(out_, c.entry.extra);
    }
    // Measured before the ZIP64 records are added, so that it covers the central headers alone.
    auto size = static_cast<uint32_t>(out_.size()) - start;
    if (zip64End) {
        auto at = static_cast<uint32_t>(out_.size());
        uint8_t* record = NewRecord(out_, kZip64EndSize, kZip64EndSignature);
        // The stored length leaves out the record's leading part, its signature and the length
        // field itself.
        sfx::Store32(record + kZip64EndLength, kZip64EndSize - kZip64EndLeadSize);
        sfx::Store16(record + kZip64EndVersionMadeBy, kVersionZip64);
        sfx::Store16(record + kZip64EndVersionNeeded, kVersionZip64);
        // These four fields are 8 bytes wide. Storing the low half is enough, as NewRecord zeroed
        // the rest.
        sfx::Store32(record + kZip64EndEntriesHere, static_cast<uint32_t>(central_.size()));
        sfx::Store32(record + kZip64EndEntries, static_cast<uint32_t>(central_.size()));
        sfx::Store32(record + kZip64EndCentralSize, size);
        sfx::Store32(record + kZip64EndCentralOffset, start);
        uint8_t* locator = NewRecord(out_, kZip64LocatorSize, kZip64LocatorSignature);
        sfx::Store32(locator + kZip64LocatorEndOffset, at);
        sfx::Store32(locator + kZip64LocatorDisks, 1);
    }
    uint8_t* end = NewRecord(out_, kEndRecordSize, kEndSignature);
    // The plain end record holds the actual counts and offsets even when ZIP64 records precede it,
    // not markers.
    sfx::Store16(end + kEndEntriesHere, static_cast<uint16_t>(central_.size()));
    sfx::Store16(end + kEndEntries, static_cast<uint16_t>(central_.size()));
    sfx::Store32(end + kEndCentralSize, size);
    sfx::Store32(end + kEndCentralOffset, start);
    sfx::Store16(end + kEndCommentLength, static_cast<uint16_t>(comment.size()));
    Append(out_, comment);
    return out_;
}

Bytes EmptyArchive() {
    return ZipWriter().Finish();
}

std::string ExtendedTimestamp(int32_t modified) {
    uint8_t block[4 + zip::kExtendedTimeModifiedEnd] = {};
    sfx::Store16(block, zip::kExtendedTimeId);
    sfx::Store16(block + 2, zip::kExtendedTimeModifiedEnd);
    block[4 + zip::kExtendedTimeFlags] = zip::kExtendedTimeHasModified;
    // Offsets within the data are shifted by the 4-byte block header. The cast keeps the bit
    // pattern, so times before 1970 work: -1 is stored as four FF bytes.
    sfx::Store32(block + 4 + zip::kExtendedTimeModified, static_cast<uint32_t>(modified));
    return std::string(block, block + sizeof block);
}

std::string NtfsTimes(uint64_t modified) {
    uint8_t block[4 + zip::kNtfsModified + zip::kNtfsTimesSize] = {};
    sfx::Store16(block, zip::kNtfsId);
    sfx::Store16(block + 2, sizeof block - 4);
    sfx::Store16(block + 4 + zip::kNtfsFirstTag, zip::kNtfsTimesTag);
    sfx::Store16(block + 4 + zip::kNtfsFirstSize, zip::kNtfsTimesSize);
    // All three times get the same value.
    for (unsigned time = 0; time < 3; ++time) // modified, accessed, created
        for (unsigned i = 0; i < 8; ++i)
            block[4 + zip::kNtfsModified + 8 * time + i] =
                static_cast<uint8_t>(modified >> (8 * i));
    return std::string(block, block + sizeof block);
}

std::string UnicodePathField(const std::string& forName, const std::string& name) {
    // The 5 is the version byte plus the 4-byte CRC. A name of 5 bytes gives size 10 and a block
    // of 14 bytes; UTF-8 bytes count, not characters.
    size_t size = 5 + name.size();
    std::string block = {0x75, 0x70, static_cast<char>(size), static_cast<char>(size >> 8), 1};
    // Readers compare this CRC with that of the header's name, so a forName other than the entry's
    // name makes a block that no longer matches.
    uint32_t crc = Crc32(forName);
    for (int i = 0; i < 4; ++i)
        block += static_cast<char>(crc >> (8 * i));
    return block + name;
}

} // namespace tarvel_test
