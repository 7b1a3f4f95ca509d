#include "tools/sfxmake/sfx_inspect.h"

#include <algorithm>

#include "archive/zip_records.h"
#include "startup/pe_image.h"
#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/byte_order.h"
#include "tools/sfxmake/report_text.h"

namespace sfxmake {

namespace {

// Walks the archive from zipStart in file order, as the program does: each local header, then
// its name, extra field, data and descriptor; central headers with their name, extra field and
// comment; the end record.
void Walk(const InputFile& file, Inspection& inspection) {
    uint64_t at = inspection.record.zipStart;
    auto where = [](uint64_t offset) { return "at offset " + std::to_string(offset); };
    try {
        for (;;) {
            uint8_t signature[4];
            file.ReadAt(at, signature, 4);
            uint32_t kind = Load32(signature);
            if (kind == zip::kLocalSignature) {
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
                entry.compressedSize = Load32(h + zip::kLocalCompressedSize);
                entry.uncompressedSize = Load32(h + zip::kLocalUncompressedSize);
                entry.name.resize(Load16(h + zip::kLocalNameLength));
                file.ReadAt(at + zip::kLocalHeaderSize, entry.name.data(), entry.name.size());
                walked.dataOffset = at + zip::kLocalHeaderSize + entry.name.size() +
                                    Load16(h + zip::kLocalExtraLength);
                // The walk goes on behind the whole compressed size, a folder entry's too.
                walked.descriptor = (entry.flags & zip::kFlagDescriptor) != 0;
                at = walked.dataOffset + entry.compressedSize +
                     (walked.descriptor ? zip::kDescriptorSize : 0);
                inspection.entries.push_back(std::move(walked));
            } else if (kind == zip::kCentralSignature) {
                uint8_t h[zip::kCentralHeaderSize];
                file.ReadAt(at, h, sizeof h);
                CentralRecord central;
                central.name.resize(Load16(h + zip::kCentralNameLength));
                file.ReadAt(at + zip::kCentralHeaderSize, central.name.data(), central.name.size());
                central.localOffset = Load32(h + zip::kCentralLocalOffset);
                central.method = Load16(h + zip::kCentralMethod);
                central.crc32 = Load32(h + zip::kCentralCrc);
                central.compressedSize = Load32(h + zip::kCentralCompressedSize);
                central.uncompressedSize = Load32(h + zip::kCentralUncompressedSize);
                inspection.central.push_back(std::move(central));
                at += zip::kCentralHeaderSize + Load16(h + zip::kCentralNameLength) +
                      Load16(h + zip::kCentralExtraLength) + Load16(h + zip::kCentralCommentLength);
            } else if (kind == zip::kEndSignature) {
                uint8_t h[zip::kEndRecordSize];
                file.ReadAt(at, h, sizeof h);
                inspection.endOffset = at;
                inspection.endEntries = Load16(h + zip::kEndEntries);
                inspection.endCentralSize = Load32(h + zip::kEndCentralSize);
                inspection.endCentralOffset = Load32(h + zip::kEndCentralOffset);
                inspection.endOfArchive =
                    at + zip::kEndRecordSize + Load16(h + zip::kEndCommentLength);
                if (inspection.endOfArchive > file.Size())
                    inspection.walkProblem = "the file ends inside the end record's comment";
                return;
            } else {
                inspection.walkProblem = where(at) + ": bytes that begin no ZIP record (" +
                                         Hex32(kind) +
                                         "); the program stops there with \"Invalid ZIP header\"";
                return;
            }
        }
    } catch (const BuildError&) {
        inspection.walkProblem = where(at) + ": the file ends inside a record";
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
        throw BuildError(file.Path(), "is no self-extracting file: no header record in its first " +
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
