#include "tools/sfxmake/input_archive.h"

#include <algorithm>
#include <optional>

#include "archive/zip_records.h"
#include "tools/sfxmake/archive_writer.h"
#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/byte_order.h"
#include "tools/sfxmake/entry_names.h"
#include "tools/sfxmake/input_directory.h"
#include "tools/sfxmake/ordered_work.h"
#include "tools/sfxmake/report_text.h"
#include "tools/sfxmake/unix_mode.h"
#include "tools/sfxmake/zip64_values.h"

namespace sfxmake {

namespace {

[[noreturn]] void Refuse(const InputFile& file, const std::string& what) {
    throw BuildError(file.Path(), what);
}

[[noreturn]] void RefuseEntry(const InputFile& file, const std::string& name,
                              const std::string& what) {
    throw BuildError(file.Path(), "entry \"" + name + "\" " + what);
}

void ApplyZip64Extra(const InputFile& file, const std::string& name, const std::string& extra,
                     Zip64Values& values) {
    std::string problem = ApplyZip64Block(extra, values);
    if (!problem.empty()) RefuseEntry(file, name, problem + "; the archive is damaged");
}

// The extra field less its ZIP64 block, which the sizes no longer need; other blocks stay as the
// tool wrote them. A field that does not parse as blocks is kept whole.
std::string WithoutZip64(const std::string& extra) {
    std::string kept;
    size_t at = 0;
    while (at + 4 <= extra.size()) {
        const auto* p = reinterpret_cast<const uint8_t*>(extra.data()) + at;
        // Counts the four bytes of id and length too: a ZIP64 block holding two sizes is 4 + 16 =
        // 20 bytes.
        size_t length = 4 + Load16(p + 2);
        if (at + length > extra.size()) return extra;
        if (Load16(p) != zip::kZip64ExtraId) kept.append(extra, at, length);
        at += length;
    }
    // One to three bytes left over cannot hold a block header, so the field did not parse as
    // blocks.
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
    if (method == zip::kMethodStored && size != compressed)
        return "is stored but its two sizes differ; the archive is damaged";
    return {};
}

// What the central directory says of an entry.
struct CentralValues {
    ArchiveEntry entry; // name, comment and attributes; the rest is filled in later
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t size = 0;
    uint64_t compressed = 0;
    uint64_t localOffset = 0;
};

// How many central headers the directory holds, when it is headers from end to end; -1 when it
// is not, which the reading of the headers then names.
int64_t CountCentralHeaders(const std::vector<uint8_t>& central) {
    int64_t count = 0;
    size_t at = 0;
    while (at + zip::kCentralHeaderSize <= central.size() &&
           Load32(central.data() + at) == zip::kCentralSignature) {
        const uint8_t* h = central.data() + at;
        at += zip::kCentralHeaderSize + Load16(h + zip::kCentralNameLength) +
              Load16(h + zip::kCentralExtraLength) + Load16(h + zip::kCentralCommentLength);
        ++count;
    }
    return at == central.size() ? count : -1;
}

// Reads the central header at `at` and moves `at` behind it.
CentralValues ReadCentralHeader(const InputFile& file, const std::vector<uint8_t>& central,
                                size_t& at, uint64_t index) {
    auto damaged = [&] {
        Refuse(file, "central directory header " + std::to_string(index + 1) + " is damaged");
    };
    // The fixed part must lie within the buffer before the three lengths are read from it, and the
    // lengths must be checked in turn before the text behind it is touched. damaged() throws, so
    // neither check falls through.
    if (at + zip::kCentralHeaderSize > central.size() ||
        Load32(central.data() + at) != zip::kCentralSignature)
        damaged();
    const uint8_t* h = central.data() + at;
    size_t nameLength = Load16(h + zip::kCentralNameLength);
    size_t extraLength = Load16(h + zip::kCentralExtraLength);
    size_t commentLength = Load16(h + zip::kCentralCommentLength);
    if (at + zip::kCentralHeaderSize + nameLength + extraLength + commentLength > central.size())
        damaged();
    const char* text = reinterpret_cast<const char*>(h + zip::kCentralHeaderSize);
    CentralValues values;
    ArchiveEntry& entry = values.entry;
    entry.name.assign(text, nameLength);
    std::string extra(text + nameLength, extraLength);
    entry.comment.assign(text + nameLength + extraLength, commentLength);
    // h still points at this header, so its fields can be read below although at already stands at
    // the next one.
    at += zip::kCentralHeaderSize + nameLength + extraLength + commentLength;

    values.flags = Load16(h + zip::kCentralFlags);
    values.method = Load16(h + zip::kCentralMethod);
    values.crc = Load32(h + zip::kCentralCrc);
    Zip64Values wide{Load32(h + zip::kCentralUncompressedSize),
                     Load32(h + zip::kCentralCompressedSize), Load32(h + zip::kCentralLocalOffset),
                     Load16(h + zip::kCentralDiskStart)};
    ApplyZip64Extra(file, entry.name, extra, wide);
    // An archive in one file has only disk 0. A marker that no ZIP64 value replaced is not 0
    // either and is refused with the rest.
    if (wide.disk != 0) Refuse(file, "spans several disks; give it as one file");
    values.size = wide.size;
    values.compressed = wide.compressed;
    values.localOffset = wide.offset;

    std::string problem = EntryProblem(values.flags, values.method, values.size, values.compressed);
    if (problem.empty()) problem = NameProblem(entry.name);
    // Judges the unpacked size only. A folder entry may still have packed bytes, such as an empty
    // DEFLATE stream, and DataProblem decodes those later.
    if (problem.empty() && entry.IsFolder() && values.size != 0)
        problem = "is a folder entry that holds data";
    if (!problem.empty()) RefuseEntry(file, entry.name, problem);

    entry.versionMadeBy = Load16(h + zip::kCentralVersionMadeBy);
    // The entry to be written gets its CRC-32 and sizes in ReadLocalHeader, so it needs no
    // descriptor behind its data; values.flags keeps the bit as it was read.
    entry.flags = static_cast<uint16_t>(values.flags & ~zip::kFlagDescriptor);
    entry.modTime = Load16(h + zip::kCentralTime);
    entry.modDate = Load16(h + zip::kCentralDate);
    entry.internalAttributes = Load16(h + zip::kCentralInternalAttributes);
    entry.externalAttributes = Load32(h + zip::kCentralExternalAttributes);
    entry.centralExtra = WithoutZip64(extra);
    return values;
}

// The length of the data descriptor behind an entry's data that repeats the central values, in
// any of its four forms (with or without its signature, sizes of 4 or 8 bytes); 0 when there is
// none.
size_t DescriptorLength(const InputFile& file, uint64_t at, uint64_t limit,
                        const CentralValues& central) {
    // Room for the longest form: signature 4, CRC-32 4 and two sizes of 8 make 24; the others take
    // 12, 16 and 20. The caller has checked that at does not pass limit, so the subtraction cannot
    // wrap. Close to the limit fewer bytes are read, and the have tests rule out the forms that no
    // longer fit.
    uint8_t bytes[24] = {};
    size_t have = static_cast<size_t>(std::min<uint64_t>(sizeof bytes, limit - at));
    file.ReadAt(at, bytes, have);
    // The signature is optional. The form with it is tried first; if that does not match, the same
    // bytes are read again as starting with the CRC-32, which covers a CRC-32 that happens to
    // equal the signature.
    for (size_t signature : {4, 0}) {
        if (signature != 0 && (have < 4 || Load32(bytes) != zip::kDescriptorSignature)) continue;
        const uint8_t* p = bytes + signature;
        if (signature + 12 <= have && Load32(p) == central.crc &&
            Load32(p + 4) == central.compressed && Load32(p + 8) == central.size)
            return signature + 12;
        if (signature + 20 <= have && Load32(p) == central.crc &&
            Load64(p + 4) == central.compressed && Load64(p + 12) == central.size)
            return signature + 20;
    }
    return 0;
}

// Reads the entry's local header and checks that it says what the central directory says: the
// walk takes the local header, other tools the central one.
InputEntry ReadLocalHeader(const InputFile& file, const CentralValues& central, uint64_t prefix,
                           uint64_t centralStart) {
    const std::string& name = central.entry.name;
    uint8_t h[zip::kLocalHeaderSize];
    uint64_t localAt = central.localOffset + prefix;
    if (central.localOffset > centralStart || localAt + zip::kLocalHeaderSize > centralStart ||
        (file.ReadAt(localAt, h, sizeof h), Load32(h) != zip::kLocalSignature))
        RefuseEntry(file, name,
                    "has no local header where the central directory says; the archive is damaged");
    size_t nameLength = Load16(h + zip::kLocalNameLength);
    size_t extraLength = Load16(h + zip::kLocalExtraLength);
    uint64_t dataOffset = localAt + zip::kLocalHeaderSize + nameLength + extraLength;
    if (dataOffset + central.compressed > centralStart)
        RefuseEntry(file, name,
                    "has data that runs into the central directory; the archive is damaged");
    std::string localName(nameLength, '\0');
    file.ReadAt(localAt + zip::kLocalHeaderSize, localName.data(), nameLength);
    std::string localExtra(extraLength, '\0');
    file.ReadAt(localAt + zip::kLocalHeaderSize + nameLength, localExtra.data(), extraLength);

    uint16_t flags = Load16(h + zip::kLocalFlags);
    uint32_t crc = Load32(h + zip::kLocalCrc);
    Zip64Values sizes{Load32(h + zip::kLocalUncompressedSize),
                      Load32(h + zip::kLocalCompressedSize)};
    ApplyZip64Extra(file, name, localExtra, sizes);
    // With a data descriptor the local values may be left zero; those given must still agree.
    bool deferred = (flags & zip::kFlagDescriptor) != 0;
    auto agrees = [deferred](uint64_t local, uint64_t value) {
        return local == value || (deferred && local == 0);
    };
    std::string differs = localName != name ? "name \"" + localName + "\""
                          : Load16(h + zip::kLocalMethod) != central.method ? "compression method"
                          : !agrees(crc, central.crc)                       ? "CRC-32"
                          : !agrees(sizes.compressed, central.compressed)   ? "compressed size"
                          : !agrees(sizes.size, central.size)               ? "size"
                                                                            : "";
    if (!differs.empty())
        RefuseEntry(file, name,
                    "has a local header whose " + differs +
                        " differs from the central directory's; tools that read the archive "
                        "front to back would take another file");
    uint64_t end = dataOffset + central.compressed;
    if (deferred) {
        size_t descriptor = DescriptorLength(file, end, centralStart, central);
        if (descriptor == 0)
            RefuseEntry(file, name,
                        "has no data descriptor that repeats the central directory's CRC-32 and "
                        "sizes; the archive is damaged");
        end += descriptor;
    }

    InputEntry item;
    item.entry = central.entry;
    item.entry.localExtra = WithoutZip64(localExtra);
    std::optional<uint16_t> mode =
        CentralUnixMode(central.entry.versionMadeBy, central.entry.externalAttributes);
    std::optional<uint16_t> recorded = FindAsiUnixMode(item.entry.localExtra);
    item.symbolicLink = (mode && IsSymbolicLink(*mode)) || (recorded && IsSymbolicLink(*recorded));
    if (mode && !item.symbolicLink && !central.entry.IsFolder() &&
        !HasAsiUnixField(item.entry.localExtra))
        item.entry.localExtra += AsiUnixField(*mode);
    item.source = {dataOffset, central.method, central.compressed, central.size};
    item.localOffset = localAt;
    item.end = end;
    if (item.entry.IsFolder()) {
        // The walk finds no data behind a folder entry that the builder writes, even where a tool
        // wrote an empty DEFLATE stream for it (CheckInputData makes sure that is all it holds).
        item.entry.method = zip::kMethodStored;
    } else {
        item.entry.method = central.method;
        item.entry.crc32 = central.crc;
        item.entry.compressedSize = central.compressed;
        item.entry.uncompressedSize = central.size;
    }
    return item;
}

// No two entries may share bytes: the walk reads each byte once, as part of one entry, while
// other tools would read shared bytes as often as the central directory points at them.
void CheckOverlaps(const InputFile& file, const std::vector<InputEntry>& entries) {
    std::vector<const InputEntry*> order;
    for (const InputEntry& item : entries)
        order.push_back(&item);
    // Sorting pointers leaves the entries themselves in the order of the central directory.
    std::sort(order.begin(), order.end(), [](const InputEntry* a, const InputEntry* b) {
        return a->localOffset < b->localOffset;
    });
    const InputEntry* reach = nullptr; // the entry that reaches furthest so far
    for (const InputEntry* item : order) {
        // Entries may touch: after one that ends at 500, a start at 500 passes and a start at 499
        // is refused. Two directory entries that point at one local header have the same offset
        // and are caught here too.
        if (reach != nullptr && item->localOffset < reach->end)
            Refuse(file, "entries \"" + reach->entry.name + "\" and \"" + item->entry.name +
                             "\" overlap: their bytes are shared, which the program would read "
                             "once and other tools twice");
        if (reach == nullptr || item->end > reach->end) reach = item;
    }
}

} // namespace

// An unlisted number gives an empty name, and EntryProblem then leaves out the parentheses:
// "method 93 (Zstandard)", but just "method 50".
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
    std::vector<uint8_t> central(directory.centralSize);
    file.ReadAt(centralStart, central.data(), central.size());
    // A reader that trusts the count takes other entries than one that reads the headers.
    int64_t headers = CountCentralHeaders(central);
    if (headers >= 0 && static_cast<uint64_t>(headers) != directory.entries)
        Refuse(file, "its end record counts " + Counted(directory.entries, "entry", "entries") +
                         ", but its central directory holds " +
                         Counted(static_cast<uint64_t>(headers), "entry", "entries") +
                         "; the archive is damaged");
    if (directory.entries == 0)
        Refuse(file, "holds no entries; unzip and 7z would not open a file built from it");
    if (directory.entries > kMostEntries)
        Refuse(file, "holds " + std::to_string(directory.entries) +
                         " entries; the program counts at most " + std::to_string(kMostEntries) +
                         " (" + std::to_string(directory.entries - kMostEntries) + " too many)");

    InputArchive archive;
    archive.comment = directory.comment;
    size_t at = 0;
    std::vector<std::string> names;
    for (uint64_t index = 0; index < directory.entries; ++index) {
        CentralValues values = ReadCentralHeader(file, central, at, index);
        InputEntry item = ReadLocalHeader(file, values, prefix, centralStart);
        archive.dataBytes += item.source.compressedSize;
        names.push_back(item.entry.name);
        archive.entries.push_back(std::move(item));
    }
    // Bytes behind the counted headers that are not one (a digital signature record) are passed
    // over, as every reader does; another header is one that the count leaves out.
    if (at + 4 <= central.size() && Load32(central.data() + at) == zip::kCentralSignature)
        Refuse(file, "its central directory holds more than the " +
                         Counted(directory.entries, "entry", "entries") +
                         " its end record counts; the archive is damaged");
    CheckOverlaps(file, archive.entries);
    std::string conflict = NameConflict(names);
    if (!conflict.empty()) Refuse(file, conflict);
    return archive;
}

// Why the entry's data is not what the central directory says, or empty.
std::string DataProblem(const InputFile& file, const InputEntry& item, uint64_t wholeLimit) {
    const ArchiveEntry& entry = item.entry;
    const EntryData& source = item.source;
    // Most folder entries have no data at all and need no decoding. One with packed bytes goes on
    // and must decode to nothing.
    if (source.compressedSize == 0 && entry.IsFolder()) return {};
    DecodedData decoded = DecodeEntryData(file, source, wholeLimit);
    if (entry.IsFolder() && (!decoded.ok || decoded.size != 0))
        return "is a folder entry that holds data";
    if (!decoded.ok) return decoded.problem + "; the archive is damaged";
    // Size and CRC-32 are compared only after decoding has succeeded, and the size first, so a
    // wrong length is reported as such and not as a checksum error.
    if (decoded.size != source.uncompressedSize)
        return "decodes to " + std::to_string(decoded.size) + " bytes, the archive says " +
               std::to_string(source.uncompressedSize) + "; the archive is damaged";
    // ReadLocalHeader does not copy the CRC-32 into a folder's entry, so there is nothing to
    // compare for one.
    if (decoded.crc != entry.crc32 && !entry.IsFolder())
        return "has the CRC-32 " + Hex32(decoded.crc) + ", the archive says " + Hex32(entry.crc32) +
               "; the archive is damaged";
    return {};
}

// Expects an archive from ReadInputArchive for the same file, since the offsets in each source are
// positions in it. A thread count of 0 picks the default, and progress may be null.
void CheckInputData(const InputFile& file, const InputArchive& archive,
                    const CompressionOptions& options, Progress* progress) {
    const std::vector<InputEntry>& entries = archive.entries;
    unsigned threads = options.threads != 0 ? options.threads : DefaultThreads();
    // Each entry decoded whole takes its packed and unpacked bytes in memory.
    auto cost = [&](size_t i) {
        const EntryData& source = entries[i].source;
        return uint64_t{source.compressedSize} +
               std::min<uint64_t>(source.uncompressedSize, options.wholeFileLimit);
    };
    // The figure given along with cost is four times wholeFileLimit but at least 512 MiB: a limit
    // of 64 MiB gives 512 MiB, one of 256 MiB gives 1 GiB. DataProblem hands back its finding as a
    // string, and the second callback does the refusing, so progress advances only for entries
    // that passed.
    RunInOrder<std::string>(
        entries.size(), threads,
        std::max<uint64_t>(uint64_t{512} << 20, 4 * options.wholeFileLimit), cost,
        [&](size_t i) { return DataProblem(file, entries[i], options.wholeFileLimit); },
        [&](size_t i, const std::string& problem) {
            if (!problem.empty()) RefuseEntry(file, entries[i].entry.name, problem);
            if (progress != nullptr) progress->Advance(entries[i].source.compressedSize);
        });
}

} // namespace sfxmake
