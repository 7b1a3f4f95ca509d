/*
 * Streams a ZIP archive to an OutputFile and remembers each finished entry, so that the central
 * directory can be written from memory at the end. Begin notes in pending_ where the entry's
 * header and data start, the caller writes the data, and End checks its length, corrects the
 * header if needed and moves the entry to central_. There is one pending_, so entries cannot be
 * nested or interleaved. Finish belongs after the last End, as it lists just what central_ holds.
 */
#include "tools/sfxmake/archive_writer.h"

#include "archive/zip_records.h"
#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/byte_order.h"

namespace sfxmake {

namespace {

// Every offset and size of a plain (not ZIP64) archive is 32 bits wide, all ones reserved.
constexpr uint64_t kLargestOffset = 0xFFFFFFFE;

// An offset of 4294967294 still passes and 4294967295 throws, because ZIP readers take all ones in
// a 32-bit field as a sign to look for a ZIP64 record.
void CheckOffset(const OutputFile& out, uint64_t offset) {
    if (offset > kLargestOffset)
        throw BuildError(out.Target(),
                         "the archive would reach past 4 GiB, which this file layout cannot hold");
}

} // namespace

// The name and extra field lengths are cut to 16 bits here without a check; Begin refuses longer
// ones before it calls this.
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

void ArchiveWriter::Begin(const ArchiveEntry& entry) {
    // central_ counts finished entries, so this refuses the entry that would not fit the 16-bit
    // counts of the end record, before any of its bytes are written.
    if (central_.size() >= zip::kMostEntries)
        throw BuildError(out_.Target(),
                         "more than 65535 entries; this archive form counts at most 65535");
    if (entry.name.size() > 0xFFFF || entry.localExtra.size() > 0xFFFF ||
        entry.centralExtra.size() > 0xFFFF || entry.comment.size() > 0xFFFF)
        throw BuildError(entry.name, "a name, extra field or comment is longer than 65535 bytes");
    pending_.offset = out_.Position();
    CheckOffset(out_, pending_.offset);
    // Kept so that End can tell whether the fields changed while the data was written.
    pending_.header = LocalHeaderBytes(entry);
    out_.Write(pending_.header);
    pending_.dataStart = out_.Position();
}

void ArchiveWriter::End(ArchiveEntry entry) {
    // The next local header follows directly, so a reader finds it by adding compressedSize to the
    // start of the data. With data from 100 to 350, compressedSize must be 250; a mismatch is a
    // mistake in the calling code, hence logic_error and not BuildError.
    if (out_.Position() - pending_.dataStart != entry.compressedSize)
        throw std::logic_error("entry data and its compressed size disagree: " + entry.name);
    std::vector<uint8_t> updated = LocalHeaderBytes(entry);
    // Just the fixed-size part is rewritten, in place. The name and extra field behind it are not,
    // which is why they must not change between Begin and End.
    if (updated != pending_.header)
        out_.WriteAt(pending_.offset, updated.data(), zip::kLocalHeaderSize);
    CheckOffset(out_, out_.Position());
    // The offset fits in 32 bits because Begin has checked it.
    central_.push_back({std::move(entry), static_cast<uint32_t>(pending_.offset)});
}

void ArchiveWriter::Add(ArchiveEntry entry, const DataWriter& writeData) {
    Begin(entry);
    // writeData changes this function's own copy of the entry, and End receives that copy. Without
    // writeData, compressedSize must be 0 or End throws.
    if (writeData) writeData(out_, entry);
    End(std::move(entry));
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
    // The directory starts at or before endOffset, so this one check also covers the directory's
    // start and size, which are narrowed to 32 bits below.
    CheckOffset(out_, endOffset);
    if (comment.size() > zip::kLargestComment)
        throw BuildError(out_.Target(), "the archive comment is longer than 65535 bytes");
    std::vector<uint8_t> end;
    Put32(end, zip::kEndSignature);
    // This disk's number and the disk where the directory starts: both 0 for an archive in one
    // piece.
    Put16(end, 0);
    Put16(end, 0);
    // The count is stored twice, for this disk and for the whole archive, which are the same here.
    Put16(end, static_cast<uint16_t>(central_.size()));
    Put16(end, static_cast<uint16_t>(central_.size()));
    // For a directory from 1000 to 1150 this stores the size 150, and the next field the offset
    // 1000.
    Put32(end, static_cast<uint32_t>(endOffset - centralStart));
    Put32(end, static_cast<uint32_t>(centralStart));
    Put16(end, static_cast<uint16_t>(comment.size()));
    PutBytes(end, comment);
    out_.Write(end);
    return endOffset;
}

} // namespace sfxmake
