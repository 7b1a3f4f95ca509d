// Writes an archive in the form that the extractor's walk reads strictly in file order: each local
// header with the real CRC and sizes, its name and extra field, its data, the next local header
// with no gap or descriptor between; then the central directory and the end record. Offsets count
// from the start of the output file, so the archive opens in other tools with the program in front.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/sfxmake/archive_entry.h"
#include "tools/sfxmake/output_file.h"

namespace sfxmake {

class ArchiveWriter {
  public:
    // The archive starts at the output's current position.
    explicit ArchiveWriter(OutputFile& out);

    // Writes the entry's local header; its data follows at the output's position, then End with
    // the entry as the data turned out (method, CRC-32 and sizes), which brings the local header
    // up to date. The name and extra field must stay as Begin saw them.
    void Begin(const ArchiveEntry& entry);
    void End(ArchiveEntry entry);

    // Begin, the data through writeData (which writes exactly the bytes of the data and may set
    // the entry's method, CRC and sizes as it learns them), End. Without writeData the entry has
    // no data (a folder).
    using DataWriter = std::function<void(OutputFile&, ArchiveEntry&)>;
    void Add(ArchiveEntry entry, const DataWriter& writeData = {});

    // Writes the central directory and the end record; returns the end record's offset.
    uint64_t Finish(const std::string& comment);

    size_t EntryCount() const { return central_.size(); }

  private:
    struct Written {
        ArchiveEntry entry;
        uint32_t localOffset;
    };
    struct Pending {
        uint64_t offset = 0;
        uint64_t dataStart = 0;
        std::vector<uint8_t> header; // as written by Begin
    };
    OutputFile& out_;
    Pending pending_;
    std::vector<Written> central_;
};

// The local header of an entry as the builder writes it (signature, fields, name, extra field).
std::vector<uint8_t> LocalHeaderBytes(const ArchiveEntry& entry);

} // namespace sfxmake
