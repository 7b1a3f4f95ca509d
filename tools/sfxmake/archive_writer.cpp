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
    Put32(bytes, zip::kLocalSignature);
    Put16(bytes, zip64 ? zip::kVersionZip64 : entry.VersionNeeded());
    Put16(bytes, entry.flags);
    Put16(bytes, entry.method);
    Put16(bytes, entry.modTime);
    Put16(bytes, entry.modDate);
    Put32(bytes, entry.crc32);
    Put32(bytes, zip64 ? zip::kZip64Marker32 : static_cast<uint32_t>(entry.compressedSize));
    Put32(bytes, zip64 ? zip::kZip64Marker32 : static_cast<uint32_t>(entry.uncompressedSize));
    Put16(bytes, static_cast<uint16_t>(entry.name.size()));
    Put16(bytes, static_cast<uint16_t>(extra.size()));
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
    Put32(bytes, zip::kCentralSignature);
    Put16(bytes, entry.versionMadeBy);
    Put16(bytes, wide.empty() ? entry.VersionNeeded() : zip::kVersionZip64);
    Put16(bytes, entry.flags);
    Put16(bytes, entry.method);
    Put16(bytes, entry.modTime);
    Put16(bytes, entry.modDate);
    Put32(bytes, entry.crc32);
    Put32(bytes, Field32(entry.compressedSize));
    Put32(bytes, Field32(entry.uncompressedSize));
    Put16(bytes, static_cast<uint16_t>(entry.name.size()));
    Put16(bytes, static_cast<uint16_t>(extra.size()));
    Put16(bytes, static_cast<uint16_t>(entry.comment.size()));
    Put16(bytes, 0); // disk number start
    Put16(bytes, entry.internalAttributes);
    Put32(bytes, entry.externalAttributes);
    Put32(bytes, Field32(localOffset));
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
    std::vector<uint8_t> bytes;
    if (wideCount || NeedsZip64(centralStart) || NeedsZip64(centralSize)) {
        Put32(bytes, zip::kZip64EndSignature);
        Put64(bytes, zip::kZip64EndSize - zip::kZip64EndLeadSize);
        Put16(bytes, zip::kVersionZip64); // made by
        Put16(bytes, zip::kVersionZip64); // needed
        Put32(bytes, 0);                  // this disk
        Put32(bytes, 0);                  // the directory's disk
        Put64(bytes, entries);            // here
        Put64(bytes, entries);            // in all
        Put64(bytes, centralSize);
        Put64(bytes, centralStart);
        Put32(bytes, zip::kZip64LocatorSignature);
        Put32(bytes, 0); // the ZIP64 end record's disk
        Put64(bytes, centralStart + centralSize);
        Put32(bytes, 1); // disks in all
    }
    uint16_t count = wideCount ? zip::kZip64Marker16 : static_cast<uint16_t>(entries);
    Put32(bytes, zip::kEndSignature);
    Put16(bytes, 0);
    Put16(bytes, 0);
    Put16(bytes, count);
    Put16(bytes, count);
    Put32(bytes, Field32(centralSize));
    Put32(bytes, Field32(centralStart));
    Put16(bytes, static_cast<uint16_t>(comment.size()));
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
