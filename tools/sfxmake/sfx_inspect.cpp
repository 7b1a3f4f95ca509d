#include "tools/sfxmake/sfx_inspect.h"

#include <algorithm>
#include <cstdio>
#include <libdeflate.h>
#include <memory>
#include <zlib.h>

#include "archive/zip_records.h"
#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/byte_order.h"
#include "tools/sfxmake/input_archive.h"

namespace sfxmake {

namespace {

std::string Hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// Walks the archive from zipStart in file order, as the program does.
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
                at = walked.dataOffset;
                // A folder entry carries neither data nor a descriptor for the walk.
                if (!entry.IsFolder()) {
                    at += entry.compressedSize;
                    walked.descriptor = (entry.flags & zip::kFlagDescriptor) != 0;
                    if (walked.descriptor) at += 16;
                }
                inspection.entries.push_back(std::move(walked));
            } else if (kind == zip::kCentralSignature) {
                uint8_t h[zip::kCentralHeaderSize];
                file.ReadAt(at, h, sizeof h);
                CentralRecord central;
                central.name.resize(Load16(h + zip::kCentralNameLength));
                file.ReadAt(at + zip::kCentralHeaderSize, central.name.data(), central.name.size());
                central.localOffset = Load32(h + zip::kCentralLocalOffset);
                central.crc32 = Load32(h + zip::kCentralCrc);
                central.compressedSize = Load32(h + zip::kCentralCompressedSize);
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

void PrintDate(std::ostream& out, uint16_t date, uint16_t time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (date >> 9),
                  (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
    out << text;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}

class Checker {
  public:
    explicit Checker(std::ostream& out) : out_(out) {}
    void Pass(const std::string& what) { out_ << "ok      " << what << "\n"; }
    void Fail(const std::string& what) {
        out_ << "FAILED  " << what << "\n";
        ++failures_;
    }
    int Failures() const { return failures_; }

  private:
    std::ostream& out_;
    int failures_ = 0;
};

// The CRC-32 of the entry's data as the program would write it, or the reason there is none.
struct Decoded {
    bool ok = false;
    uint32_t crc = 0;
    uint64_t size = 0;
    std::string problem;
};

Decoded DecodeStored(const InputFile& file, const WalkedEntry& walked) {
    Decoded decoded;
    std::vector<uint8_t> buffer(1 << 20);
    uint64_t left = walked.entry.compressedSize;
    uint64_t at = walked.dataOffset;
    while (left > 0) {
        size_t piece = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        file.ReadAt(at, buffer.data(), piece);
        decoded.crc = static_cast<uint32_t>(libdeflate_crc32(decoded.crc, buffer.data(), piece));
        at += piece;
        left -= piece;
    }
    decoded.size = walked.entry.compressedSize;
    decoded.ok = true;
    return decoded;
}

Decoded DecodeWhole(const InputFile& file, const WalkedEntry& walked) {
    Decoded decoded;
    std::vector<uint8_t> packed(walked.entry.compressedSize);
    file.ReadAt(walked.dataOffset, packed.data(), packed.size());
    // One byte more than the header promises shows an entry that decodes to too much.
    std::vector<uint8_t> unpacked(static_cast<size_t>(walked.entry.uncompressedSize) + 1);
    struct Freer {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    std::unique_ptr<libdeflate_decompressor, Freer> decoder(libdeflate_alloc_decompressor());
    if (!decoder) throw std::bad_alloc();
    size_t used = 0, size = 0;
    libdeflate_result result =
        libdeflate_deflate_decompress_ex(decoder.get(), packed.data(), packed.size(),
                                         unpacked.data(), unpacked.size(), &used, &size);
    if (result == LIBDEFLATE_SUCCESS) {
        decoded.ok = true;
        decoded.size = size;
        decoded.crc = libdeflate_crc32(0, unpacked.data(), size);
    } else if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
        decoded.problem =
            "decodes to more than its " + std::to_string(walked.entry.uncompressedSize) + " bytes";
    } else {
        decoded.problem = "its DEFLATE data is damaged";
    }
    return decoded;
}

Decoded DecodeStreamed(const InputFile& file, const WalkedEntry& walked) {
    Decoded decoded;
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) throw std::bad_alloc();
    std::vector<uint8_t> packed(1 << 20), unpacked(1 << 20);
    uint64_t left = walked.entry.compressedSize;
    uint64_t at = walked.dataOffset;
    int status = Z_OK;
    while (status == Z_OK) {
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
        decoded.crc = static_cast<uint32_t>(libdeflate_crc32(decoded.crc, unpacked.data(), got));
        decoded.size += got;
        if (status == Z_BUF_ERROR && left == 0 && stream.avail_in == 0) break;
        if (status == Z_BUF_ERROR) status = Z_OK;
    }
    inflateEnd(&stream);
    if (status == Z_STREAM_END)
        decoded.ok = true;
    else
        decoded.problem =
            status == Z_DATA_ERROR ? "its DEFLATE data is damaged" : "its DEFLATE data ends early";
    return decoded;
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

void PrintListing(const std::string& path, const Inspection& inspection, std::ostream& out) {
    const RecordFields& record = inspection.record;
    out << path << ": self-extracting file of " << inspection.fileSize << " bytes\n";
    out << "record at " << inspection.recordOffset << ": zipStart " << record.zipStart
        << ", configOffset " << record.configOffset << ", endRecordOffset "
        << record.endRecordOffset << ", use3dControls " << record.use3dControls << ", stubCrc "
        << Hex32(record.stubCrc) << "\n";
    if (record.configOffset == 0) {
        out << "no configuration block\n";
    } else if (inspection.config) {
        out << "configuration block of " << inspection.configBlock.size() << " bytes:\n";
        out << "  Unzip To folder:  " << Quoted(inspection.config->unzipToFolder) << "\n";
        out << "  command:          " << Quoted(inspection.config->afterUnzipCommand) << "\n";
        out << "  start-up message: " << Quoted(inspection.config->startupMessage) << "\n";
    }
    if (!inspection.configProblem.empty())
        out << "configuration: " << inspection.configProblem << "\n";
    out << "      Size    Packed  Method   Date       Time      CRC-32    Name\n";
    uint64_t size = 0, packed = 0;
    for (const WalkedEntry& walked : inspection.entries) {
        const ArchiveEntry& entry = walked.entry;
        char line[96];
        std::string method = entry.IsFolder()    ? "folder"
                             : entry.method == 0 ? "stored"
                             : entry.method == 8 ? "deflate"
                                                 : "method" + std::to_string(entry.method);
        std::snprintf(line, sizeof line, "%10u %9u  %-7s  ", entry.uncompressedSize,
                      entry.compressedSize, method.c_str());
        out << line;
        PrintDate(out, entry.modDate, entry.modTime);
        out << "  " << Hex32(entry.crc32) << "  " << entry.name << "\n";
        size += entry.uncompressedSize;
        packed += entry.compressedSize;
    }
    out << inspection.entries.size() << " entries, " << size << " bytes, " << packed << " packed\n";
    if (!inspection.walkProblem.empty()) out << "archive: " << inspection.walkProblem << "\n";
}

bool TestSelfExtractor(const InputFile& file, const Inspection& inspection, std::ostream& out,
                       const TestOptions& options) {
    Checker check(out);
    const RecordFields& record = inspection.record;

    std::vector<uint8_t> region(record.zipStart);
    file.ReadAt(0, region.data(), region.size());
    uint32_t crc = CoveredRegionCrc(region.data(), region.size(), inspection.recordOffset);
    if (crc == record.stubCrc)
        check.Pass("program and configuration block: CRC-32 " + Hex32(crc));
    else
        check.Fail("program and configuration block: CRC-32 " + Hex32(crc) + ", the record says " +
                   Hex32(record.stubCrc) + "; the program would refuse to start (header corrupt)");

    if (record.configOffset != 0) {
        if (inspection.configProblem.empty())
            check.Pass("configuration block: " + std::to_string(inspection.configBlock.size()) +
                       " bytes, its strings within their limits");
        else
            check.Fail("configuration block: " + inspection.configProblem);
    }

    if (!inspection.walkProblem.empty()) check.Fail("archive: " + inspection.walkProblem);
    if (record.endRecordOffset == 0) {
        out << "note    the end record's position is not checked at start-up (endRecordOffset 0)\n";
    } else if (inspection.endOffset == record.endRecordOffset) {
        check.Pass("end record at " + std::to_string(record.endRecordOffset));
    } else {
        uint8_t signature[4] = {};
        bool there = record.endRecordOffset + 4 <= file.Size() &&
                     (file.ReadAt(record.endRecordOffset, signature, 4),
                      Load32(signature) == zip::kEndSignature);
        check.Fail("end record: the record expects it at " +
                   std::to_string(record.endRecordOffset) +
                   (there ? ", but the walk ends elsewhere"
                          : "; it is not there, the program would refuse to start"));
    }
    if (inspection.endOffset != 0 && inspection.endOfArchive < file.Size())
        out << "note    " << file.Size() - inspection.endOfArchive
            << " bytes behind the end record are never read\n";

    size_t entryFailures = 0;
    for (const WalkedEntry& walked : inspection.entries) {
        const ArchiveEntry& entry = walked.entry;
        const std::string label = "entry \"" + entry.name + "\": ";
        std::string nameProblem = NameProblem(entry.name);
        if (!nameProblem.empty()) {
            check.Fail(label + nameProblem);
            ++entryFailures;
            continue;
        }
        if (entry.IsFolder()) continue;
        if (entry.method != zip::kMethodStored && entry.method != zip::kMethodDeflated) {
            std::string name = MethodName(entry.method);
            check.Fail(
                label + "compression method " + std::to_string(entry.method) +
                (name.empty() ? "" : " (" + name + ")") +
                " cannot be extracted; the program stops with \"Unsupported compression method\"");
            ++entryFailures;
            continue;
        }
        Decoded decoded;
        try {
            if (walked.dataOffset + entry.compressedSize > file.Size())
                decoded.problem = "the file ends inside its data";
            else if (entry.method == zip::kMethodStored)
                decoded = DecodeStored(file, walked);
            else if (entry.uncompressedSize <= options.wholeEntryLimit)
                decoded = DecodeWhole(file, walked);
            else
                decoded = DecodeStreamed(file, walked);
        } catch (const BuildError&) {
            decoded.problem = "the file ends inside its data";
        }
        if (decoded.ok && decoded.crc != entry.crc32)
            decoded.problem =
                "CRC-32 " + Hex32(decoded.crc) + ", the header says " + Hex32(entry.crc32);
        else if (decoded.ok && decoded.size != entry.uncompressedSize)
            decoded.problem = "decodes to " + std::to_string(decoded.size) +
                              " bytes, the header says " + std::to_string(entry.uncompressedSize);
        if (!decoded.problem.empty()) {
            check.Fail(label + decoded.problem);
            ++entryFailures;
        }
    }
    if (entryFailures == 0 && inspection.walkProblem.empty())
        check.Pass(std::to_string(inspection.entries.size()) +
                   " entries decoded, every CRC-32 matches");

    // Other tools find the entries through the central directory; it must point at them.
    if (inspection.endOffset != 0) {
        bool agrees = inspection.central.size() == inspection.entries.size() &&
                      inspection.endEntries == inspection.central.size();
        for (size_t i = 0; agrees && i < inspection.central.size(); ++i) {
            const CentralRecord& central = inspection.central[i];
            const WalkedEntry& walked = inspection.entries[i];
            agrees = central.localOffset == walked.offset && central.name == walked.entry.name &&
                     central.crc32 == walked.entry.crc32 &&
                     central.compressedSize == walked.entry.compressedSize;
        }
        uint64_t centralStart = inspection.endOffset - inspection.endCentralSize;
        agrees = agrees && inspection.endCentralSize <= inspection.endOffset &&
                 inspection.endCentralOffset == centralStart;
        if (agrees)
            check.Pass(
                "central directory: matches the entries, offsets from the start of the file");
        else
            check.Fail("central directory: does not match the entries in the file; other tools "
                       "would not open it");
    }

    out << (check.Failures() == 0 ? "passed" : std::to_string(check.Failures()) + " problems found")
        << "\n";
    return check.Failures() == 0;
}

} // namespace sfxmake
