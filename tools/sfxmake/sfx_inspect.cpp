#include "tools/sfxmake/sfx_inspect.h"

#include <algorithm>

#include "archive/zip_records.h"
#include "startup/pe_image.h"
#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/byte_order.h"
#include "tools/sfxmake/report_text.h"
#include "tools/sfxmake/zip64_values.h"

namespace sfxmake {

namespace {

constexpr char kInvalidHeader[] = "; the program stops there with \"Invalid ZIP header\"";

std::string ReadString(const InputFile& file, uint64_t offset, size_t length) {
    std::string text(length, '\0');
    file.ReadAt(offset, text.data(), length);
    return text;
}

// Reads the local header at `at` as the program does; returns where the next record starts, or 0
// with walkProblem set where the program stops.
uint64_t WalkLocalEntry(const InputFile& file, uint64_t at, Inspection& inspection) {
    uint8_t h[zip::kLocalHeaderSize];
    file.ReadAt(at, h, sizeof h);
    WalkedEntry walked;
    walked.offset = at;
    ArchiveEntry& entry = walked.entry;
    entry.flags = Load16(h + zip::kLocalFlags);
    entry.method = Load16(h + zip::kLocalMethod);
    entry.modTime = Load16(h + zip::kLocalTime);
    entry.modDate = Load16(h + zip::kLocalDate);
    entry.crc32 = Load32(h + zip::kLocalCrc);
    size_t nameLength = Load16(h + zip::kLocalNameLength);
    size_t extraLength = Load16(h + zip::kLocalExtraLength);
    entry.name = ReadString(file, at + zip::kLocalHeaderSize, nameLength);
    std::string extra = ReadString(file, at + zip::kLocalHeaderSize + nameLength, extraLength);
    walked.dataOffset = at + zip::kLocalHeaderSize + nameLength + extraLength;
    Zip64Values sizes{Load32(h + zip::kLocalUncompressedSize),
                      Load32(h + zip::kLocalCompressedSize)};
    std::string problem = ApplyZip64Block(extra, sizes, &walked.zip64);
    if (problem.empty() && walked.zip64 &&
        (walked.dataOffset > file.Size() || sizes.compressed > file.Size() - walked.dataOffset))
        problem = "has a ZIP64 compressed size that reaches past the end of the file";
    if (!problem.empty()) {
        inspection.walkProblem = "at offset " + std::to_string(at) + ": entry \"" + entry.name +
                                 "\" " + problem + kInvalidHeader;
        return 0;
    }
    entry.uncompressedSize = sizes.size;
    entry.compressedSize = sizes.compressed;
    // The walk goes on behind the whole compressed size, a folder entry's too.
    walked.descriptor = (entry.flags & zip::kFlagDescriptor) != 0;
    uint64_t descriptor = !walked.descriptor ? 0
                          : walked.zip64     ? zip::kDescriptor64Size
                                             : zip::kDescriptorSize;
    uint64_t next = walked.dataOffset + entry.compressedSize + descriptor;
    inspection.entries.push_back(std::move(walked));
    return next;
}

uint64_t WalkCentralHeader(const InputFile& file, uint64_t at, Inspection& inspection) {
    uint8_t h[zip::kCentralHeaderSize];
    file.ReadAt(at, h, sizeof h);
    size_t nameLength = Load16(h + zip::kCentralNameLength);
    size_t extraLength = Load16(h + zip::kCentralExtraLength);
    CentralRecord central;
    central.name = ReadString(file, at + zip::kCentralHeaderSize, nameLength);
    std::string extra = ReadString(file, at + zip::kCentralHeaderSize + nameLength, extraLength);
    Zip64Values values{Load32(h + zip::kCentralUncompressedSize),
                       Load32(h + zip::kCentralCompressedSize),
                       Load32(h + zip::kCentralLocalOffset)};
    ApplyZip64Block(extra, values); // marked values without a block stay marked, and differ
    central.localOffset = values.offset;
    central.method = Load16(h + zip::kCentralMethod);
    central.crc32 = Load32(h + zip::kCentralCrc);
    central.compressedSize = values.compressed;
    central.uncompressedSize = values.size;
    inspection.central.push_back(std::move(central));
    return at + zip::kCentralHeaderSize + nameLength + extraLength +
           Load16(h + zip::kCentralCommentLength);
}

uint64_t WalkZip64EndRecord(const InputFile& file, uint64_t at, Inspection& inspection) {
    uint8_t h[zip::kZip64EndSize];
    file.ReadAt(at, h, sizeof h);
    uint64_t length = Load64(h + zip::kZip64EndLength);
    if (length > file.Size() - at - zip::kZip64EndLeadSize) {
        inspection.walkProblem = "at offset " + std::to_string(at) +
                                 ": a ZIP64 end record longer than the file" + kInvalidHeader;
        return 0;
    }
    inspection.zip64EndOffset = at;
    inspection.endEntries = Load64(h + zip::kZip64EndEntries);
    inspection.endCentralSize = Load64(h + zip::kZip64EndCentralSize);
    inspection.endCentralOffset = Load64(h + zip::kZip64EndCentralOffset);
    return at + zip::kZip64EndLeadSize + length;
}

// Every field of the end record that holds the marker keeps what the ZIP64 end record gave.
void WalkEndRecord(const InputFile& file, uint64_t at, Inspection& inspection) {
    uint8_t h[zip::kEndRecordSize];
    file.ReadAt(at, h, sizeof h);
    inspection.endOffset = at;
    uint16_t entries = Load16(h + zip::kEndEntries);
    uint32_t size = Load32(h + zip::kEndCentralSize);
    uint32_t offset = Load32(h + zip::kEndCentralOffset);
    inspection.endMarkers = entries == zip::kZip64Marker16 || size == zip::kZip64Marker32 ||
                            offset == zip::kZip64Marker32;
    bool zip64 = inspection.zip64EndOffset != 0;
    if (!zip64 || entries != zip::kZip64Marker16) inspection.endEntries = entries;
    if (!zip64 || size != zip::kZip64Marker32) inspection.endCentralSize = size;
    if (!zip64 || offset != zip::kZip64Marker32) inspection.endCentralOffset = offset;
    inspection.endOfArchive = at + zip::kEndRecordSize + Load16(h + zip::kEndCommentLength);
    if (inspection.endOfArchive > file.Size())
        inspection.walkProblem = "the file ends inside the end record's comment";
}

// Walks the archive from zipStart in file order, as the program does: each local header, then
// its name, extra field, data and descriptor; central headers with their name, extra field and
// comment; the ZIP64 end record and its locator; the end record.
void Walk(const InputFile& file, Inspection& inspection) {
    uint64_t at = inspection.record.zipStart;
    try {
        while (at != 0) {
            uint8_t signature[4];
            file.ReadAt(at, signature, 4);
            uint32_t kind = Load32(signature);
            if (kind == zip::kLocalSignature) {
                at = WalkLocalEntry(file, at, inspection);
            } else if (kind == zip::kCentralSignature) {
                at = WalkCentralHeader(file, at, inspection);
            } else if (kind == zip::kZip64EndSignature) {
                at = WalkZip64EndRecord(file, at, inspection);
            } else if (kind == zip::kZip64LocatorSignature) {
                uint8_t locator[zip::kZip64LocatorSize];
                file.ReadAt(at, locator, sizeof locator);
                inspection.locatorTarget = Load64(locator + zip::kZip64LocatorEndOffset);
                at += zip::kZip64LocatorSize;
            } else if (kind == zip::kEndSignature) {
                WalkEndRecord(file, at, inspection);
                return;
            } else {
                inspection.walkProblem = "at offset " + std::to_string(at) +
                                         ": bytes that begin no ZIP record (" + Hex32(kind) + ")" +
                                         kInvalidHeader;
                return;
            }
        }
    } catch (const BuildError&) {
        inspection.walkProblem =
            "at offset " + std::to_string(at) + ": the file ends inside a record";
    }
}

} // namespace

Inspection Inspect(const InputFile& file) {
    Inspection inspection;
    inspection.fileSize = file.Size();
    std::vector<uint8_t> front(
        static_cast<size_t>(std::min<uint64_t>(file.Size(), kLargestCoveredRegion)));
    file.ReadAt(0, front.data(), front.size());
    inspection.recordOffset = FindRecord(front.data(), front.size());
    if (inspection.recordOffset + sfx::kSfxHeaderSize > front.size())
        throw BuildError(file.Path(),
                         "is not a self-extracting file: it has no header record in its first " +
                             std::to_string(kLargestCoveredRegion) + " bytes");
    inspection.record = ReadRecord(front.data() + inspection.recordOffset);
    uint32_t entry =
        pe::FindSigningFields(front.data(), static_cast<uint32_t>(front.size())).certificateEntry;
    if (entry != 0) {
        inspection.signatureOffset = Load32(front.data() + entry);
        inspection.signatureSize = Load32(front.data() + entry + 4);
    }
    const RecordFields& record = inspection.record;
    if (record.zipStart > front.size() ||
        record.zipStart < inspection.recordOffset + sfx::kSfxHeaderSize)
        throw BuildError(file.Path(),
                         "its header record gives the archive's start as " +
                             std::to_string(record.zipStart) +
                             ", which is not behind the record and inside the file's first " +
                             std::to_string(kLargestCoveredRegion) + " bytes");
    if (record.configOffset != 0) {
        if (record.configOffset >= record.zipStart ||
            record.configOffset < inspection.recordOffset + sfx::kSfxHeaderSize) {
            inspection.configProblem = "the configuration block's offset " +
                                       std::to_string(record.configOffset) +
                                       " does not lie between the record and the archive";
        } else {
            inspection.configBlock.assign(front.begin() + record.configOffset,
                                          front.begin() + record.zipStart);
            tarvel::ConfigSettings config;
            inspection.configProblem = tarvel::ReadConfigBlock(inspection.configBlock, config);
            if (inspection.configProblem.empty()) inspection.config = config;
        }
    }
    Walk(file, inspection);
    return inspection;
}

} // namespace sfxmake
