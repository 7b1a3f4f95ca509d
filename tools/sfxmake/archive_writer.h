// Writes an archive in the form that the extractor's walk reads strictly in file order: each local
// header with the real CRC and sizes, its name and extra field, its data, the next local header
// with no gap or descriptor between; then the central directory and the end record. Offsets count
// from the start of the output file, so the archive opens in other tools with the program in front.
//
// ZIP64 goes exactly where a value needs it (PKWARE's APPNOTE 4.3.14 to 4.3.16 and 4.5.3): an
// entry whose sizes need 8 bytes has a ZIP64 block with both in its local header, a central header
// one with those of its sizes and its offset that need it, and a directory whose count, size or
// offset needs more than the end record holds gets the ZIP64 end record and its locator. The
// 32-bit or 16-bit fields that a ZIP64 value stands for hold all ones. An archive that needs none
// has no ZIP64 record at all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/zip_records.h"
#include "tools/sfxmake/archive_entry.h"
#include "tools/sfxmake/output_file.h"

namespace sfxmake {

// The program counts the files it unzips in 32 bits.
constexpr uint64_t kMostEntries = 0xFFFFFFFF;

// A size or offset of all ones or more takes its place in a ZIP64 block.
constexpr bool NeedsZip64(uint64_t value) {
    return value > zip::kLargest32;
}

class ArchiveWriter {
  public:
    // The archive starts at the output's current position.
    explicit ArchiveWriter(OutputFile& out);

    // Writes the entry's local header; its data follows at the output's position, then End with
    // the entry as the data turned out (method, CRC-32 and sizes), which brings the local header
    // up to date. The sizes that Begin sees are the largest the data can come to, and decide
    // whether the header has room for ZIP64 sizes. The name and extra field must stay as Begin
    // saw them.
    void Begin(const ArchiveEntry& entry);
    void End(const ArchiveEntry& entry);

    // Begin, the data through writeData (which writes exactly the bytes of the data and may set
    // the entry's method, CRC and sizes as it learns them), End. Without writeData the entry has
    // no data (a folder).
    using DataWriter = std::function<void(OutputFile&, ArchiveEntry&)>;
    void Add(ArchiveEntry entry, const DataWriter& writeData = {});

    // Writes the central directory and the end record; returns the end record's offset.
    uint64_t Finish(const std::string& comment);

    uint64_t EntryCount() const { return entries_; }

  private:
    struct Pending {
        uint64_t offset = 0;
        uint64_t dataStart = 0;
        bool zip64 = false;
        std::vector<uint8_t> header; // as written by Begin
    };
    OutputFile& out_;
    Pending pending_;
    std::vector<uint8_t> central_; // the central headers of the entries written, end to end
    uint64_t entries_ = 0;
};

// The records as the builder writes them. Each throws a BuildError naming the entry when a name,
// an extra field or a comment is longer than its 16-bit length holds.
//
// The local header (signature, fields, name, extra field), with ZIP64 sizes or without.
std::vector<uint8_t> LocalHeaderBytes(const ArchiveEntry& entry, bool zip64);
// The central header of the entry whose local header lies at localOffset.
std::vector<uint8_t> CentralHeaderBytes(const ArchiveEntry& entry, uint64_t localOffset);
// What follows a central directory of centralSize bytes at centralStart: the ZIP64 end record and
// its locator where they are needed, then the end record with the comment.
std::vector<uint8_t> EndRecordsBytes(uint64_t entries, uint64_t centralStart, uint64_t centralSize,
                                     const std::string& comment);

} // namespace sfxmake
