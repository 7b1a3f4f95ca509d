#include "tools/sfxmake/sfx_test.h"

#include "archive/zip_records.h"
#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/byte_order.h"
#include "tools/sfxmake/entry_data_check.h"
#include "tools/sfxmake/input_archive.h"
#include "tools/sfxmake/report_text.h"

namespace sfxmake {

namespace {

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

} // namespace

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
        DecodedData decoded;
        try {
            if (walked.dataOffset + entry.compressedSize > file.Size())
                decoded.problem = "the file ends inside its data";
            else
                decoded = DecodeEntryData(
                    file,
                    {walked.dataOffset, entry.method, entry.compressedSize, entry.uncompressedSize},
                    options.wholeEntryLimit);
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
