#include "tools/sfxmake/archive_writer.h"

#include "archive/zip_records.h"
#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/byte_order.h"

namespace sfxmake {

namespace {

// Every offset and size of a plain (not ZIP64) archive is 32 bits wide, all ones reserved.
constexpr uint64_t kLargestOffset = 0xFFFFFFFE;

void CheckOffset(const OutputFile& out, uint64_t offset) {
    if (offset > kLargestOffset)
        throw BuildError(out.Target(),
                         "the archive would reach past 4 GiB, which this file layout cannot hold");
}

} // namespace

std::vector<uint8_t> LocalHeaderBytes(const ArchiveEntry& entry) {
    std::vector<uint8_t> bytes;
    bytes.reserve(zip::kLocalHeaderSize + entry.name.size() + entry.localExtra.size());
    Put32(bytes, zip::kLocalSignature);
    Put16(bytes, entry.VersionNeeded());
    Put16(bytes, entry.flags);
    Put16(bytes, entry.method);
    Put16(bytes, entry.modTime);
    Put16(bytes, entry.modDate);
    Put32(bytes, entry.crc32);
    Put32(bytes, entry.compressedSize);
    Put32(bytes, entry.uncompressedSize);
    Put16(bytes, static_cast<uint16_t>(entry.name.size()));
    Put16(bytes, static_cast<uint16_t>(entry.localExtra.size()));
    PutBytes(bytes, entry.name);
    PutBytes(bytes, entry.localExtra);
    return bytes;
}

ArchiveWriter::ArchiveWriter(OutputFile& out) : out_(out) {}

void ArchiveWriter::Add(ArchiveEntry entry, const DataWriter& writeData) {
    if (central_.size() >= zip::kMostEntries)
        throw BuildError(out_.Target(),
                         "more than 65535 entries; this archive form counts at most 65535");
    if (entry.name.size() > 0xFFFF || entry.localExtra.size() > 0xFFFF ||
        entry.centralExtra.size() > 0xFFFF || entry.comment.size() > 0xFFFF)
        throw BuildError(entry.name, "a name, extra field or comment is longer than 65535 bytes");
    uint64_t offset = out_.Position();
    CheckOffset(out_, offset);
    std::vector<uint8_t> header = LocalHeaderBytes(entry);
    out_.Write(header);
    if (writeData) {
        uint64_t dataStart = out_.Position();
        ArchiveEntry before = entry;
        writeData(out_, entry);
        if (out_.Position() - dataStart != entry.compressedSize)
            throw std::logic_error("entry data and its compressed size disagree: " + entry.name);
        if (entry.method != before.method || entry.crc32 != before.crc32 ||
            entry.compressedSize != before.compressedSize ||
            entry.uncompressedSize != before.uncompressedSize) {
            std::vector<uint8_t> updated = LocalHeaderBytes(entry);
            out_.WriteAt(offset, updated.data(), zip::kLocalHeaderSize);
        }
    } else if (entry.compressedSize != 0) {
        throw std::logic_error("entry without data has a size: " + entry.name);
    }
    CheckOffset(out_, out_.Position());
    central_.push_back({std::move(entry), static_cast<uint32_t>(offset)});
}

uint64_t ArchiveWriter::Finish(const std::string& comment) {
    uint64_t centralStart = out_.Position();
    for (const Written& written : central_) {
        const ArchiveEntry& entry = written.entry;
        std::vector<uint8_t> bytes;
        Put32(bytes, zip::kCentralSignature);
        Put16(bytes, entry.versionMadeBy);
        Put16(bytes, entry.VersionNeeded());
        Put16(bytes, entry.flags);
        Put16(bytes, entry.method);
        Put16(bytes, entry.modTime);
        Put16(bytes, entry.modDate);
        Put32(bytes, entry.crc32);
        Put32(bytes, entry.compressedSize);
        Put32(bytes, entry.uncompressedSize);
        Put16(bytes, static_cast<uint16_t>(entry.name.size()));
        Put16(bytes, static_cast<uint16_t>(entry.centralExtra.size()));
        Put16(bytes, static_cast<uint16_t>(entry.comment.size()));
        Put16(bytes, 0); // disk number start
        Put16(bytes, entry.internalAttributes);
        Put32(bytes, entry.externalAttributes);
        Put32(bytes, written.localOffset);
        PutBytes(bytes, entry.name);
        PutBytes(bytes, entry.centralExtra);
        PutBytes(bytes, entry.comment);
        out_.Write(bytes);
    }
    uint64_t endOffset = out_.Position();
    CheckOffset(out_, endOffset);
    if (comment.size() > zip::kLargestComment)
        throw BuildError(out_.Target(), "the archive comment is longer than 65535 bytes");
    std::vector<uint8_t> end;
    Put32(end, zip::kEndSignature);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, static_cast<uint16_t>(central_.size()));
    Put16(end, static_cast<uint16_t>(central_.size()));
    Put32(end, static_cast<uint32_t>(endOffset - centralStart));
    Put32(end, static_cast<uint32_t>(centralStart));
    Put16(end, static_cast<uint16_t>(comment.size()));
    PutBytes(end, comment);
    out_.Write(end);
    return endOffset;
}

} // namespace sfxmake
