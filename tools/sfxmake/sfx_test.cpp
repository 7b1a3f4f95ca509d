#include "tools/sfxmake/sfx_test.h"

#include <algorithm>
#include <map>

#include "archive/zip_records.h"
#include "startup/pe_image.h"
#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/byte_order.h"
#include "tools/sfxmake/entry_data_check.h"
#include "tools/sfxmake/entry_names.h"
#include "tools/sfxmake/input_archive.h"
#include "tools/sfxmake/ordered_work.h"
#include "tools/sfxmake/report_text.h"

namespace sfxmake {

namespace {

// Counts the failures while printing them. Neither the stream nor the count is guarded by a lock,
// so work that runs on several threads returns its problem as a string and leaves the reporting to
// the ordered callback.
class Checker {
  public:
    explicit Checker(std::ostream& out) : out_(out) {}
    // Each finding is one line; what it quotes of the file is shown printable.
    void Pass(const std::string& what) { out_ << "ok      " << Printable(what) << "\n"; }
    void Fail(const std::string& what) {
        out_ << "FAILED  " << Printable(what) << "\n";
        ++failures_;
    }
    void Note(const std::string& what) { out_ << "note    " << Printable(what) << "\n"; }
    int Failures() const { return failures_; }

  private:
    std::ostream& out_;
    int failures_ = 0;
};

void CheckCoveredRegion(const InputFile& file, const Inspection& inspection, Checker& check) {
    const RecordFields& record = inspection.record;
    // The covered region starts at offset 0, so zipStart is its length as well as the archive's
    // position, and recordOffset is also the record's index in this buffer.
    std::vector<uint8_t> region(record.zipStart);
    file.ReadAt(0, region.data(), region.size());
    uint32_t crc = CoveredRegionCrc(region.data(), region.size(), inspection.recordOffset);
    if (crc == record.stubCrc)
        check.Pass("program and configuration block: CRC-32 " + Hex32(crc));
    else
        check.Fail("program and configuration block: CRC-32 " + Hex32(crc) + ", the record says " +
                   Hex32(record.stubCrc) + "; the program would refuse to start (header corrupt)");
    // The checksum applies with or without a configuration block; what follows needs one.
    if (record.configOffset == 0) return;
    if (inspection.configProblem.empty())
        check.Pass("configuration block: " + std::to_string(inspection.configBlock.size()) +
                   " bytes, its strings within their limits");
    else
        check.Fail("configuration block: " + inspection.configProblem);
}

// What lies behind the end record: nothing, or a signature in its place (startup/pe_image.h), as
// the program's end-record probe wants it.
void CheckWhatFollows(const InputFile& file, const Inspection& inspection, Checker& check) {
    if (inspection.endOffset == 0) return;
    uint64_t end = inspection.endOfArchive, start = inspection.signatureOffset;
    if (inspection.signatureSize != 0) {
        bool inPlace = start + inspection.signatureSize == file.Size() && start >= end &&
                       start - end < pe::kCertificateAlignment &&
                       start % pe::kCertificateAlignment == 0;
        if (inPlace)
            check.Pass("signature: " + std::to_string(inspection.signatureSize) + " bytes at " +
                       std::to_string(start) + ", behind the archive");
        else
            check.Fail("signature: the Certificate Table gives " +
                       std::to_string(inspection.signatureSize) + " bytes at " +
                       std::to_string(start) + ", which is not directly behind the archive at " +
                       "the end of the file; the program would refuse to start");
        return;
    }
    if (end == file.Size()) return;
    std::string behind = std::to_string(file.Size() - end) + " bytes behind the end record";
    if (inspection.record.endRecordOffset == 0)
        check.Note(behind + " are never read");
    else
        check.Fail(behind + ": the program would refuse to start (the archive no longer ends "
                            "where it was built to)");
}

void CheckEndRecord(const InputFile& file, const Inspection& inspection, Checker& check) {
    const RecordFields& record = inspection.record;
    if (!inspection.walkProblem.empty()) check.Fail("archive: " + inspection.walkProblem);
    // Where the program looks for it: in a file of 4 GiB or more the record keeps only the
    // offset's low 32 bits.
    int64_t place = sfx::EndRecordPlace(record.endRecordOffset, file.Size());
    if (record.endRecordOffset == 0) {
        check.Note("the end record's position is not checked at start-up (endRecordOffset 0)");
    } else if (place >= 0 && inspection.endOffset == static_cast<uint64_t>(place)) {
        check.Pass("end record at " + std::to_string(place));
    } else {
        uint8_t signature[4] = {};
        bool there = place >= 0 && (file.ReadAt(static_cast<uint64_t>(place), signature, 4),
                                    Load32(signature) == zip::kEndSignature);
        check.Fail("end record: the record expects it at " +
                   (place >= 0 ? std::to_string(place)
                               : "offset " + std::to_string(record.endRecordOffset)) +
                   (there ? ", but the walk ends elsewhere"
                          : "; it is not there, the program would refuse to start"));
    }
    CheckWhatFollows(file, inspection, check);
}

// Why the program would not write the entry as its local header describes it, or empty.
std::string EntryProblem(const InputFile& file, const WalkedEntry& walked,
                         const TestOptions& options) {
    const ArchiveEntry& entry = walked.entry;
    std::string problem = NameProblem(entry.name);
    if (!problem.empty()) return problem;
    if (entry.IsFolder())
        return entry.compressedSize != 0 || walked.descriptor
                   ? "is a folder entry that carries data, which programs read differently"
                   : "";
    if (entry.method != zip::kMethodStored && entry.method != zip::kMethodDeflated) {
        std::string name = MethodName(entry.method);
        return "compression method " + std::to_string(entry.method) +
               (name.empty() ? "" : " (" + name + ")") +
               " cannot be extracted; the program stops with \"Unsupported compression method\"";
    }
    DecodedData decoded;
    try {
        if (walked.dataOffset > file.Size() ||
            entry.compressedSize > file.Size() - walked.dataOffset)
            return "the file ends inside its data";
        decoded = DecodeEntryData(
            file, {walked.dataOffset, entry.method, entry.compressedSize, entry.uncompressedSize},
            options.wholeEntryLimit);
    } catch (const BuildError&) {
        return "the file ends inside its data";
    }
    if (!decoded.ok) return decoded.problem;
    if (decoded.crc != entry.crc32)
        return "CRC-32 " + Hex32(decoded.crc) + ", the header says " + Hex32(entry.crc32);
    if (decoded.size != entry.uncompressedSize)
        return "decodes to " + std::to_string(decoded.size) + " bytes, the header says " +
               std::to_string(entry.uncompressedSize);
    return {};
}

void CheckEntries(const InputFile& file, const Inspection& inspection, const TestOptions& options,
                  Checker& check) {
    size_t failures = 0;
    std::vector<std::string> names;
    const std::vector<WalkedEntry>& entries = inspection.entries;
    unsigned threads = options.threads != 0 ? options.threads : DefaultThreads();
    // Decoded on every thread, reported in file order.
    RunInOrder<std::string>(
        entries.size(), threads, uint64_t{1} << 30,
        [&](size_t i) {
            return entries[i].entry.compressedSize +
                   std::min<uint64_t>(entries[i].entry.uncompressedSize, options.wholeEntryLimit);
        },
        [&](size_t i) { return EntryProblem(file, entries[i], options); },
        [&](size_t i, const std::string& problem) {
            names.push_back(entries[i].entry.name);
            if (problem.empty()) return;
            check.Fail("entry \"" + entries[i].entry.name + "\": " + problem);
            ++failures;
        });
    std::string conflict = NameConflict(names);
    if (!conflict.empty()) {
        check.Fail(conflict);
        ++failures;
    }
    if (failures == 0 && inspection.walkProblem.empty())
        check.Pass(Counted(inspection.entries.size(), "entry", "entries") +
                   " decoded, every CRC-32 matches");
}

// What the central directory says of an entry and what the walk found where it points differ in
// the first of these, or nowhere.
std::string CentralDifference(const CentralRecord& central, const ArchiveEntry& walked) {
    // The offset is not compared, because the caller found the walked entry by it.
    return central.name != walked.name                           ? "name"
           : central.method != walked.method                     ? "compression method"
           : central.crc32 != walked.crc32                       ? "CRC-32"
           : central.compressedSize != walked.compressedSize     ? "compressed size"
           : central.uncompressedSize != walked.uncompressedSize ? "size"
                                                                 : "";
}

// Other tools find the entries through the central directory: it must list exactly the entries
// that the walk writes, as the walk reads them, so that what unzip lists is what the program
// writes.
void CheckCentralDirectory(const Inspection& inspection, Checker& check) {
    if (inspection.endOffset == 0) return;
    std::map<uint64_t, const WalkedEntry*> walked;
    for (const WalkedEntry& entry : inspection.entries)
        walked[entry.offset] = &entry;
    std::vector<std::string> faults;
    std::map<uint64_t, int> pointedAt;
    for (const CentralRecord& central : inspection.central) {
        auto it = walked.find(central.localOffset);
        if (it == walked.end()) {
            faults.push_back("\"" + central.name + "\" points at no entry the program writes");
            continue;
        }
        if (++pointedAt[central.localOffset] == 2)
            faults.push_back("\"" + central.name + "\" points at an entry listed before");
        std::string difference = CentralDifference(central, it->second->entry);
        if (!difference.empty())
            faults.push_back("\"" + central.name + "\" differs from its local header in its " +
                             difference);
    }
    for (const WalkedEntry& entry : inspection.entries)
        if (pointedAt.count(entry.offset) == 0)
            faults.push_back("\"" + entry.entry.name +
                             "\" is written by the program but not listed");
    if (inspection.endMarkers && inspection.zip64EndOffset == 0)
        faults.push_back("the end record holds ZIP64 markers, but no ZIP64 end record precedes it");
    if (inspection.zip64EndOffset != 0 && inspection.locatorTarget != inspection.zip64EndOffset)
        faults.push_back("the ZIP64 locator does not give the ZIP64 end record's offset");
    if (inspection.endEntries != inspection.central.size())
        faults.push_back("the end record counts " +
                         Counted(inspection.endEntries, "entry", "entries") +
                         ", the directory holds " + std::to_string(inspection.central.size()));
    // The directory ends where the ZIP64 end record begins, or else the end record.
    uint64_t centralEnd =
        inspection.zip64EndOffset != 0 ? inspection.zip64EndOffset : inspection.endOffset;
    uint64_t centralStart = centralEnd - inspection.endCentralSize;
    if (inspection.endCentralSize > centralEnd || inspection.endCentralOffset != centralStart)
        faults.push_back("the end record does not give its offset from the start of the file");
    if (faults.empty()) {
        check.Pass("central directory: matches the entries, offsets from the start of the file");
        return;
    }
    for (const std::string& fault : faults)
        check.Fail("central directory: " + fault + "; other tools would see another archive");
}

} // namespace

bool TestSelfExtractor(const InputFile& file, const Inspection& inspection, std::ostream& out,
                       const TestOptions& options) {
    Checker check(out);
    CheckCoveredRegion(file, inspection, check);
    CheckEndRecord(file, inspection, check);
    CheckEntries(file, inspection, options, check);
    CheckCentralDirectory(inspection, check);
    out << (check.Failures() == 0
                ? "passed"
                : Counted(static_cast<uint64_t>(check.Failures()), "problem", "problems") +
                      " found")
        << "\n";
    return check.Failures() == 0;
}

} // namespace sfxmake
