#include "tools/sfxmake/input_archive.h"

#include <algorithm>
#include <optional>

#include "archive/zip_records.h"
#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/byte_order.h"

namespace sfxmake {

namespace {

// Where the central directory is, as the end record (and a ZIP64 end record) give it.
struct Directory {
    uint64_t endOffset = 0;  // of the end record
    uint64_t centralEnd = 0; // where the central directory must end: the end record or ZIP64 record
    uint64_t centralOffset = 0;
    uint64_t centralSize = 0;
    uint64_t entries = 0;
    std::string comment;
};

[[noreturn]] void Refuse(const InputFile& file, const std::string& what) {
    throw BuildError(file.Path(), what);
}

[[noreturn]] void RefuseEntry(const InputFile& file, const std::string& name,
                              const std::string& what) {
    throw BuildError(file.Path(), "entry \"" + name + "\" " + what);
}

// Tools that write to a pipe may pad the archive behind the end record (bsdtar fills its last
// 10240-byte block), so the record is looked for this far in front of the end of the file.
constexpr uint64_t kLargestTrailer = 65536;

void ReadZip64End(const InputFile& file, uint64_t endOffset, Directory& directory) {
    uint8_t locator[zip::kZip64LocatorSize];
    file.ReadAt(endOffset - zip::kZip64LocatorSize, locator, sizeof locator);
    if (Load32(locator + zip::kZip64LocatorDisks) != 1)
        Refuse(file, "spans several disks; give it as one file");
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

// Takes the end record at offset when it is one whose central directory fits in front of it.
std::optional<Directory> TryEndRecord(const InputFile& file, uint64_t offset,
                                      const uint8_t* record) {
    Directory directory;
    directory.endOffset = offset;
    directory.centralEnd = offset;
    uint16_t commentLength = Load16(record + zip::kEndCommentLength);
    if (offset + zip::kEndRecordSize + commentLength > file.Size()) return std::nullopt;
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
    if (directory.centralSize > directory.centralEnd) return std::nullopt;
    if (directory.entries > 0) {
        // The central directory ends where the end record (or the ZIP64 end record) begins.
        if (directory.centralSize < directory.entries * zip::kCentralHeaderSize)
            return std::nullopt;
        file.ReadAt(directory.centralEnd - directory.centralSize, signature, 4);
        if (Load32(signature) != zip::kCentralSignature) return std::nullopt;
    }
    directory.comment.resize(commentLength);
    file.ReadAt(offset + zip::kEndRecordSize, directory.comment.data(), commentLength);
    return directory;
}

Directory FindDirectory(const InputFile& file) {
    const std::string notZip = "is not a ZIP archive: it has no end-of-central-directory record";
    if (file.Size() < zip::kEndRecordSize) Refuse(file, notZip);
    uint64_t span = std::min<uint64_t>(file.Size(), zip::kEndRecordSize + zip::kLargestComment +
                                                        kLargestTrailer);
    std::vector<uint8_t> tail(span);
    uint64_t tailStart = file.Size() - span;
    file.ReadAt(tailStart, tail.data(), tail.size());
    // The last record that fits wins, as in every reader; a signature inside a comment is passed.
    for (size_t at = span - zip::kEndRecordSize + 1; at-- > 0;) {
        if (Load32(tail.data() + at) != zip::kEndSignature) continue;
        std::optional<Directory> directory = TryEndRecord(file, tailStart + at, tail.data() + at);
        if (directory) return *directory;
    }
    Refuse(file, notZip);
}

// The ZIP64 extra field gives, in this order, those of the uncompressed size, the compressed
// size, the local header offset and the disk number whose plain fields hold all ones.
void ApplyZip64Extra(const InputFile& file, const std::string& name, const std::string& extra,
                     uint64_t& size, uint64_t& compressed, uint64_t& offset, uint32_t& disk) {
    size_t at = 0;
    while (at + 4 <= extra.size()) {
        const auto* p = reinterpret_cast<const uint8_t*>(extra.data()) + at;
        uint16_t id = Load16(p);
        uint16_t length = Load16(p + 2);
        if (at + 4 + length > extra.size()) break;
        if (id == zip::kZip64ExtraId) {
            const uint8_t* field = p + 4;
            const uint8_t* end = field + length;
            auto take = [&](uint64_t& value) {
                if (field + 8 > end) RefuseEntry(file, name, "has a damaged ZIP64 extra field");
                value = Load64(field);
                field += 8;
            };
            if (size == zip::kZip64Marker32) take(size);
            if (compressed == zip::kZip64Marker32) take(compressed);
            if (offset == zip::kZip64Marker32) take(offset);
            if (disk == zip::kZip64Marker16 && field + 4 <= end) disk = Load32(field);
            return;
        }
        at += 4 + length;
    }
}

// The extra field less its ZIP64 block, which the sizes no longer need; other blocks stay as the
// tool wrote them. A field that does not parse as blocks is kept whole.
std::string WithoutZip64(const std::string& extra) {
    std::string kept;
    size_t at = 0;
    while (at + 4 <= extra.size()) {
        const auto* p = reinterpret_cast<const uint8_t*>(extra.data()) + at;
        size_t length = 4 + Load16(p + 2);
        if (at + length > extra.size()) return extra;
        if (Load16(p) != zip::kZip64ExtraId) kept.append(extra, at, length);
        at += length;
    }
    if (at != extra.size()) return extra;
    return kept;
}

// Where an entry cannot be extracted, why.
std::string EntryProblem(uint16_t flags, uint16_t method, uint64_t size, uint64_t compressed) {
    if (flags & (zip::kFlagEncrypted | zip::kFlagStrongEncryption | zip::kFlagMaskedHeaders) ||
        method == 99)
        return "is encrypted; the self-extractor cannot decrypt";
    if (method != zip::kMethodStored && method != zip::kMethodDeflated) {
        std::string name = MethodName(method);
        return "uses compression method " + std::to_string(method) +
               (name.empty() ? "" : " (" + name + ")") +
               "; only stored (0) and DEFLATE (8) entries can be extracted";
    }
    if (size >= zip::kZip64Marker32 || compressed >= zip::kZip64Marker32)
        return "is 4 GiB or more; entries must be smaller than 4 GiB";
    if (method == zip::kMethodStored && size != compressed)
        return "is stored but its two sizes differ; the archive is damaged";
    return {};
}

} // namespace

std::string MethodName(uint16_t method) {
    switch (method) {
    case 0:
        return "stored";
    case 1:
        return "shrunk";
    case 2:
    case 3:
    case 4:
    case 5:
        return "reduced";
    case 6:
        return "imploded";
    case 8:
        return "DEFLATE";
    case 9:
        return "Deflate64";
    case 10:
        return "PKWARE DCL imploded";
    case 12:
        return "bzip2";
    case 14:
        return "LZMA";
    case 18:
        return "IBM TERSE";
    case 19:
        return "IBM LZ77";
    case 93:
        return "Zstandard";
    case 94:
        return "MP3";
    case 95:
        return "XZ";
    case 96:
        return "JPEG";
    case 97:
        return "WavPack";
    case 98:
        return "PPMd";
    case 99:
        return "AES encrypted";
    default:
        return {};
    }
}

InputArchive ReadInputArchive(const InputFile& file) {
    Directory directory = FindDirectory(file);
    // Offsets count from the archive's own start; a prefix in front of it (a self-extracting
    // file, for one) shifts them all by the same amount.
    uint64_t centralStart = directory.centralEnd - directory.centralSize;
    if (centralStart < directory.centralOffset)
        Refuse(file,
               "its central directory lies outside the file; the archive is damaged or cut short");
    uint64_t prefix = centralStart - directory.centralOffset;
    if (directory.entries > zip::kMostEntries)
        Refuse(file, "holds " + std::to_string(directory.entries) + " entries; at most " +
                         std::to_string(zip::kMostEntries) + " fit in this archive form (" +
                         std::to_string(directory.entries - zip::kMostEntries) + " too many)");

    std::vector<uint8_t> central(directory.centralSize);
    file.ReadAt(centralStart, central.data(), central.size());

    InputArchive archive;
    archive.comment = directory.comment;
    size_t at = 0;
    for (uint64_t index = 0; index < directory.entries; ++index) {
        if (at + zip::kCentralHeaderSize > central.size() ||
            Load32(central.data() + at) != zip::kCentralSignature)
            Refuse(file, "central directory header " + std::to_string(index + 1) + " is damaged");
        const uint8_t* h = central.data() + at;
        size_t nameLength = Load16(h + zip::kCentralNameLength);
        size_t extraLength = Load16(h + zip::kCentralExtraLength);
        size_t commentLength = Load16(h + zip::kCentralCommentLength);
        if (at + zip::kCentralHeaderSize + nameLength + extraLength + commentLength >
            central.size())
            Refuse(file, "central directory header " + std::to_string(index + 1) + " is damaged");
        const char* text = reinterpret_cast<const char*>(h + zip::kCentralHeaderSize);
        ArchiveEntry entry;
        entry.name.assign(text, nameLength);
        std::string extra(text + nameLength, extraLength);
        entry.comment.assign(text + nameLength + extraLength, commentLength);
        at += zip::kCentralHeaderSize + nameLength + extraLength + commentLength;

        uint16_t flags = Load16(h + zip::kCentralFlags);
        uint16_t method = Load16(h + zip::kCentralMethod);
        uint64_t size = Load32(h + zip::kCentralUncompressedSize);
        uint64_t compressed = Load32(h + zip::kCentralCompressedSize);
        uint64_t localOffset = Load32(h + zip::kCentralLocalOffset);
        uint32_t disk = Load16(h + zip::kCentralDiskStart);
        ApplyZip64Extra(file, entry.name, extra, size, compressed, localOffset, disk);
        if (disk != 0) Refuse(file, "spans several disks; give it as one file");

        std::string problem = EntryProblem(flags, method, size, compressed);
        if (problem.empty()) problem = NameProblem(entry.name);
        if (problem.empty() && entry.IsFolder() && size != 0)
            problem = "is a folder entry that holds data";
        if (!problem.empty()) RefuseEntry(file, entry.name, problem);

        entry.versionMadeBy = Load16(h + zip::kCentralVersionMadeBy);
        entry.flags = static_cast<uint16_t>(flags & ~zip::kFlagDescriptor);
        entry.modTime = Load16(h + zip::kCentralTime);
        entry.modDate = Load16(h + zip::kCentralDate);
        entry.internalAttributes = Load16(h + zip::kCentralInternalAttributes);
        entry.externalAttributes = Load32(h + zip::kCentralExternalAttributes);
        entry.centralExtra = WithoutZip64(extra);

        uint8_t local[zip::kLocalHeaderSize];
        uint64_t localAt = localOffset + prefix;
        if (localOffset > centralStart || localAt + zip::kLocalHeaderSize > centralStart ||
            (file.ReadAt(localAt, local, sizeof local), Load32(local) != zip::kLocalSignature))
            RefuseEntry(
                file, entry.name,
                "has no local header where the central directory says; the archive is damaged");
        size_t localNameLength = Load16(local + zip::kLocalNameLength);
        size_t localExtraLength = Load16(local + zip::kLocalExtraLength);
        uint64_t dataOffset = localAt + zip::kLocalHeaderSize + localNameLength + localExtraLength;
        std::string localExtra(localExtraLength, '\0');
        file.ReadAt(localAt + zip::kLocalHeaderSize + localNameLength, localExtra.data(),
                    localExtraLength);
        entry.localExtra = WithoutZip64(localExtra);

        InputEntry item;
        if (entry.IsFolder()) {
            // The walk passes a folder entry without skipping any data, so it must carry none, even
            // where a tool wrote an empty DEFLATE stream for it.
            entry.method = zip::kMethodStored;
        } else {
            if (dataOffset + compressed > centralStart)
                RefuseEntry(
                    file, entry.name,
                    "has data that runs into the central directory; the archive is damaged");
            entry.method = method;
            entry.crc32 = Load32(h + zip::kCentralCrc);
            entry.compressedSize = static_cast<uint32_t>(compressed);
            entry.uncompressedSize = static_cast<uint32_t>(size);
            item.dataOffset = dataOffset;
            archive.dataBytes += compressed;
        }
        item.entry = std::move(entry);
        archive.entries.push_back(std::move(item));
    }
    return archive;
}

} // namespace sfxmake
