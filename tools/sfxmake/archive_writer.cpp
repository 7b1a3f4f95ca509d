#include "tools/sfxmake/archive_writer.h"

#include <stdexcept>

#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/byte_order.h"

namespace sfxmake {

namespace {

constexpr size_t kLongest16 = 0xFFFF;

// A ZIP64 block holding the values in the order given, followed by the other blocks.
std::string WithZip64Block(const std::vector<uint64_t>& values, const std::string& extra) {
    std::vector<uint8_t> block;
    Put16(block, zip::kZip64ExtraId);
    Put16(block, static_cast<uint16_t>(values.size() * zip::kZip64ValueSize));
    for (uint64_t value : values)
        Put64(block, value);
    return std::string(block.begin(), block.end()) + extra;
}

void CheckLengths(const ArchiveEntry& entry, const std::string& extra) {
    if (entry.name.size() > kLongest16 || extra.size() > kLongest16 ||
        entry.comment.size() > kLongest16)
        throw BuildError(entry.name, "a name, extra field or comment is longer than 65535 bytes");
}

uint32_t Field32(uint64_t value) {
    return NeedsZip64(value) ? zip::kZip64Marker32 : static_cast<uint32_t>(value);
}

} // namespace

std::vector<uint8_t> LocalHeaderBytes(const ArchiveEntry& entry, bool zip64) {
    std::string extra =
        zip64 ? WithZip64Block({entry.uncompressedSize, entry.compressedSize}, entry.localExtra)
              : entry.localExtra;
    CheckLengths(entry, extra);
    std::vector<uint8_t> bytes;
    bytes.reserve(zip::kLocalHeaderSize + entry.name.size() + extra.size());
    bytes.resize(zip::kLocalHeaderSize);
    uint8_t* h = bytes.data();
    Store32(h, zip::kLocalSignature);
    Store16(h + zip::kLocalVersionNeeded, zip64 ? zip::kVersionZip64 : entry.VersionNeeded());
    Store16(h + zip::kLocalFlags, entry.flags);
    Store16(h + zip::kLocalMethod, entry.method);
    Store16(h + zip::kLocalTime, entry.modTime);
    Store16(h + zip::kLocalDate, entry.modDate);
    Store32(h + zip::kLocalCrc, entry.crc32);
    Store32(h + zip::kLocalCompressedSize,
            zip64 ? zip::kZip64Marker32 : static_cast<uint32_t>(entry.compressedSize));
    Store32(h + zip::kLocalUncompressedSize,
            zip64 ? zip::kZip64Marker32 : static_cast<uint32_t>(entry.uncompressedSize));
    Store16(h + zip::kLocalNameLength, static_cast<uint16_t>(entry.name.size()));
    Store16(h + zip::kLocalExtraLength, static_cast<uint16_t>(extra.size()));
    PutBytes(bytes, entry.name);
    PutBytes(bytes, extra);
    return bytes;
}

std::vector<uint8_t> CentralHeaderBytes(const ArchiveEntry& entry, uint64_t localOffset) {
    std::vector<uint64_t> wide;
    for (uint64_t value : {entry.uncompressedSize, entry.compressedSize, localOffset})
        if (NeedsZip64(value)) wide.push_back(value);
    std::string extra =
        wide.empty() ? entry.centralExtra : WithZip64Block(wide, entry.centralExtra);
    CheckLengths(entry, extra);
    std::vector<uint8_t> bytes;
    bytes.reserve(zip::kCentralHeaderSize + entry.name.size() + extra.size() +
                  entry.comment.size());
    bytes.resize(zip::kCentralHeaderSize);
    uint8_t* h = bytes.data();
    Store32(h, zip::kCentralSignature);
    Store16(h + zip::kCentralVersionMadeBy, entry.versionMadeBy);
    Store16(h + zip::kCentralVersionNeeded,
            wide.empty() ? entry.VersionNeeded() : zip::kVersionZip64);
    Store16(h + zip::kCentralFlags, entry.flags);
    Store16(h + zip::kCentralMethod, entry.method);
    Store16(h + zip::kCentralTime, entry.modTime);
    Store16(h + zip::kCentralDate, entry.modDate);
    Store32(h + zip::kCentralCrc, entry.crc32);
    Store32(h + zip::kCentralCompressedSize, Field32(entry.compressedSize));
    Store32(h + zip::kCentralUncompressedSize, Field32(entry.uncompressedSize));
    Store16(h + zip::kCentralNameLength, static_cast<uint16_t>(entry.name.size()));
    Store16(h + zip::kCentralExtraLength, static_cast<uint16_t>(extra.size()));
    Store16(h + zip::kCentralCommentLength, static_cast<uint16_t>(entry.comment.size()));
    // The disk number start stays 0.
    Store16(h + zip::kCentralInternalAttributes, entry.internalAttributes);
    Store32(h + zip::kCentralExternalAttributes, entry.externalAttributes);
    Store32(h + zip::kCentralLocalOffset, Field32(localOffset));
    PutBytes(bytes, entry.name);
    PutBytes(bytes, extra);
    PutBytes(bytes, entry.comment);
    return bytes;
}

std::vector<uint8_t> EndRecordsBytes(uint64_t entries, uint64_t centralStart, uint64_t centralSize,
                                     const std::string& comment) {
    if (comment.size() > zip::kLargestComment)
        throw BuildError("", "the archive comment is longer than 65535 bytes");
    bool wideCount = entries > zip::kLargestCount;
    bool zip64 = wideCount || NeedsZip64(centralStart) || NeedsZip64(centralSize);
    size_t zip64Size = zip64 ? zip::kZip64EndSize + zip::kZip64LocatorSize : 0;
    // Every disk number stays 0, the single disk's.
    std::vector<uint8_t> bytes;
    bytes.reserve(zip64Size + zip::kEndRecordSize + comment.size());
    bytes.resize(zip64Size + zip::kEndRecordSize);
    if (zip64) {
        uint8_t* r = bytes.data();
        Store32(r, zip::kZip64EndSignature);
        Store64(r + zip::kZip64EndLength, zip::kZip64EndSize - zip::kZip64EndLeadSize);
        Store16(r + zip::kZip64EndVersionMadeBy, zip::kVersionZip64);
        Store16(r + zip::kZip64EndVersionNeeded, zip::kVersionZip64);
        Store64(r + zip::kZip64EndEntriesHere, entries);
        Store64(r + zip::kZip64EndEntries, entries);
        Store64(r + zip::kZip64EndCentralSize, centralSize);
        Store64(r + zip::kZip64EndCentralOffset, centralStart);
        uint8_t* locator = r + zip::kZip64EndSize;
        Store32(locator, zip::kZip64LocatorSignature);
        Store64(locator + zip::kZip64LocatorEndOffset, centralStart + centralSize);
        Store32(locator + zip::kZip64LocatorDisks, 1);
    }
    uint16_t count = wideCount ? zip::kZip64Marker16 : static_cast<uint16_t>(entries);
    uint8_t* end = bytes.data() + zip64Size;
    Store32(end, zip::kEndSignature);
    Store16(end + zip::kEndEntriesHere, count);
    Store16(end + zip::kEndEntries, count);
    Store32(end + zip::kEndCentralSize, Field32(centralSize));
    Store32(end + zip::kEndCentralOffset, Field32(centralStart));
    Store16(end + zip::kEndCommentLength, static_cast<uint16_t>(comment.size()));
    PutBytes(bytes, comment);
    return bytes;
}

ArchiveWriter::ArchiveWriter(OutputFile& out) : out_(out) {}

void ArchiveWriter::Begin(const ArchiveEntry& entry) {
    if (entries_ >= kMostEntries)
        throw BuildError(out_.Target(), "more than " + std::to_string(kMostEntries) +
                                            " entries; the program counts at most that many");
    pending_.offset = out_.Position();
    pending_.zip64 = NeedsZip64(entry.uncompressedSize) || NeedsZip64(entry.compressedSize);
    pending_.header = LocalHeaderBytes(entry, pending_.zip64);
    out_.Write(pending_.header);
    pending_.dataStart = out_.Position();
}

void ArchiveWriter::End(const ArchiveEntry& entry) {
    if (out_.Position() - pending_.dataStart != entry.compressedSize)
        throw std::logic_error("entry data and its compressed size disagree: " + entry.name);
    bool zip64 = NeedsZip64(entry.uncompressedSize) || NeedsZip64(entry.compressedSize);
    if (zip64 && !pending_.zip64)
        throw std::logic_error("entry data larger than its header has room for: " + entry.name);
    std::vector<uint8_t> updated = LocalHeaderBytes(entry, pending_.zip64);
    if (updated != pending_.header) out_.WriteAt(pending_.offset, updated.data(), updated.size());
    std::vector<uint8_t> central = CentralHeaderBytes(entry, pending_.offset);
    central_.insert(central_.end(), central.begin(), central.end());
    ++entries_;
}

void ArchiveWriter::Add(ArchiveEntry entry, const DataWriter& writeData) {
    Begin(entry);
    if (writeData) writeData(out_, entry);
    End(entry);
}

uint64_t ArchiveWriter::Finish(const std::string& comment) {
    uint64_t centralStart = out_.Position();
    out_.Write(central_);
    std::vector<uint8_t> end = EndRecordsBytes(entries_, centralStart, central_.size(), comment);
    out_.Write(end);
    return out_.Position() - zip::kEndRecordSize - comment.size();
}

} // namespace sfxmake
