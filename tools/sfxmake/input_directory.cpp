#include "tools/sfxmake/input_directory.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "archive/zip_records.h"
#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/byte_order.h"

namespace sfxmake {

namespace {

[[noreturn]] void Refuse(const InputFile& file, const std::string& what) {
    throw BuildError(file.Path(), what);
}

// Tools that write to a pipe may pad the archive behind the end record (bsdtar fills its last
// 10240-byte block), so the record is looked for this far in front of the end of the file.
constexpr uint64_t kLargestTrailer = 65536;

bool CentralHeaderAt(const InputFile& file, uint64_t offset) {
    uint8_t signature[4];
    return offset + 4 <= file.Size() &&
           (file.ReadAt(offset, signature, 4), Load32(signature) == zip::kCentralSignature);
}

void ReadZip64End(const InputFile& file, uint64_t endOffset, Directory& directory) {
    uint8_t locator[zip::kZip64LocatorSize];
    file.ReadAt(endOffset - zip::kZip64LocatorSize, locator, sizeof locator);
    uint32_t disks = Load32(locator + zip::kZip64LocatorDisks);
    if (disks == 0)
        Refuse(file, "its ZIP64 end locator gives the archive 0 disks; the archive is damaged");
    if (disks != 1) Refuse(file, "spans several disks; give it as one file");
    uint64_t recordOffset = Load64(locator + zip::kZip64LocatorEndOffset);
    uint8_t record[zip::kZip64EndSize];
    // The locator's offset counts from the archive's own start; where the file carries a prefix,
    // the record stands right in front of the locator instead.
    uint64_t nearby =
        endOffset - zip::kZip64LocatorSize - zip::kZip64EndSize; // may wrap: then skipped
    bool found = false;
    for (uint64_t at : {recordOffset, nearby}) {
        if (at > file.Size() || file.Size() - at < zip::kZip64EndSize) continue;
        file.ReadAt(at, record, sizeof record);
        if (Load32(record) == zip::kZip64EndSignature) {
            directory.centralEnd = at;
            found = true;
            break;
        }
    }
    if (!found) Refuse(file, "its ZIP64 end record is missing; the archive is damaged");
    if (Load32(record + zip::kZip64EndThisDisk) != 0 ||
        Load32(record + zip::kZip64EndCentralDisk) != 0 ||
        Load64(record + zip::kZip64EndEntriesHere) != Load64(record + zip::kZip64EndEntries))
        Refuse(file, "spans several disks; give it as one file");
    directory.entries = Load64(record + zip::kZip64EndEntries);
    directory.centralSize = Load64(record + zip::kZip64EndCentralSize);
    directory.centralOffset = Load64(record + zip::kZip64EndCentralOffset);
}

// What is wrong with an end record whose central directory is not where its size puts it. Where
// a directory starts at the recorded offset (the archive has no prefix), the size is wrong.
std::string DirectoryMisplaced(const InputFile& file, const Directory& directory) {
    if (directory.centralOffset < directory.centralEnd &&
        CentralHeaderAt(file, directory.centralOffset))
        return "its end record gives the central directory's size as " +
               std::to_string(directory.centralSize) + " bytes, but the directory at offset " +
               std::to_string(directory.centralOffset) + " takes " +
               std::to_string(directory.centralEnd - directory.centralOffset) +
               " bytes; the recorded size is wrong, the archive is damaged";
    return "its end record gives a central directory of " + std::to_string(directory.centralSize) +
           " bytes at offset " + std::to_string(directory.centralOffset) +
           ", and there is none; the archive is damaged or cut short";
}

struct Candidate {
    std::optional<Directory> directory;
    std::string problem; // when the record fits but its directory does not
};

// Takes the end record at offset when it is one whose central directory fits in front of it.
Candidate TryEndRecord(const InputFile& file, uint64_t offset, const uint8_t* record) {
    Directory directory;
    directory.endOffset = offset;
    directory.centralEnd = offset;
    uint16_t commentLength = Load16(record + zip::kEndCommentLength);
    if (offset + zip::kEndRecordSize + commentLength > file.Size()) return {};
    directory.entries = Load16(record + zip::kEndEntries);
    directory.centralSize = Load32(record + zip::kEndCentralSize);
    directory.centralOffset = Load32(record + zip::kEndCentralOffset);
    uint8_t signature[4];
    bool zip64 = offset >= zip::kZip64LocatorSize &&
                 (file.ReadAt(offset - zip::kZip64LocatorSize, signature, 4),
                  Load32(signature) == zip::kZip64LocatorSignature);
    if (zip64) {
        ReadZip64End(file, offset, directory);
    } else if (Load16(record + zip::kEndThisDisk) != 0 ||
               Load16(record + zip::kEndCentralDisk) != 0 ||
               Load16(record + zip::kEndEntriesHere) != Load16(record + zip::kEndEntries)) {
        Refuse(file, "spans several disks; give it as one file");
    }
    // The central directory ends where the end record (or the ZIP64 end record) begins. Its count
    // of entries is compared with the headers when the directory is read, which says both.
    bool fits = directory.centralSize <= directory.centralEnd &&
                (directory.entries == 0 ||
                 CentralHeaderAt(file, directory.centralEnd - directory.centralSize));
    if (!fits) return {std::nullopt, DirectoryMisplaced(file, directory)};
    directory.comment.resize(commentLength);
    file.ReadAt(offset + zip::kEndRecordSize, directory.comment.data(), commentLength);
    return {directory, ""};
}

} // namespace

Directory FindDirectory(const InputFile& file) {
    const std::string notZip = "is not a ZIP archive: it has no end-of-central-directory record";
    if (file.Size() < zip::kEndRecordSize) Refuse(file, notZip);
    uint64_t span = std::min<uint64_t>(file.Size(), zip::kEndRecordSize + zip::kLargestComment +
                                                        kLargestTrailer);
    std::vector<uint8_t> tail(span);
    uint64_t tailStart = file.Size() - span;
    file.ReadAt(tailStart, tail.data(), tail.size());
    // The last record that fits wins, as in every reader; a signature inside a comment is passed.
    std::string firstProblem;
    for (size_t at = span - zip::kEndRecordSize + 1; at-- > 0;) {
        if (Load32(tail.data() + at) != zip::kEndSignature) continue;
        Candidate candidate = TryEndRecord(file, tailStart + at, tail.data() + at);
        if (candidate.directory) return *candidate.directory;
        if (firstProblem.empty()) firstProblem = candidate.problem;
    }
    Refuse(file, firstProblem.empty() ? notZip : firstProblem);
}

} // namespace sfxmake
