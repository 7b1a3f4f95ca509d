#include "tools/sfxmake/sfx_listing.h"

#include <cstdio>

#include "tools/sfxmake/report_text.h"

namespace sfxmake {

namespace {

void PrintDate(std::ostream& out, uint16_t date, uint16_t time) {
    char text[32];
    // Date and time use the packed MS-DOS form: years since 1980, then month and day; hours,
    // minutes, then seconds halved. A date of 0x0021 prints as 1980-01-01. Nothing is
    // range-checked, so a zero date prints as 1980-00-00.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (date >> 9),
                  (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
    out << text;
}

} // namespace

void PrintListing(const std::string& path, const Inspection& inspection, std::ostream& out) {
    const RecordFields& record = inspection.record;
    out << Printable(path) << ": self-extracting file of " << inspection.fileSize << " bytes\n";
    // What the header record says, in the words of what it is for.
    out << "program and settings: " << record.zipStart << " bytes, CRC-32 " << Hex32(record.stubCrc)
        << " (checked at start-up; header record at byte " << inspection.recordOffset << ")\n";
    out << "archive: from byte " << record.zipStart << ", its end record at byte "
        << record.endRecordOffset
        << (record.endRecordOffset == 0 ? " (not checked at start-up)\n"
                                        : " (checked at start-up)\n");
    out << "dialog: " << (record.use3dControls != 0 ? "3D controls look\n" : "plain look\n");
    if (record.configOffset == 0) {
        out << "settings: none\n";
    } else if (inspection.config) {
        out << "settings: " << inspection.configBlock.size() << " bytes packed at byte "
            << record.configOffset << "\n";
        out << "  Unzip To folder:  " << Quoted(inspection.config->unzipToFolder) << "\n";
        out << "  command:          " << Quoted(inspection.config->afterUnzipCommand) << "\n";
        out << "  start-up message: " << Quoted(inspection.config->startupMessage) << "\n";
    }
    if (inspection.signatureSize != 0)
        out << "signature: " << inspection.signatureSize << " bytes at "
            << inspection.signatureOffset << "\n";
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
        std::snprintf(line, sizeof line, "%10llu %9llu  %-7s  ",
                      static_cast<unsigned long long>(entry.uncompressedSize),
                      static_cast<unsigned long long>(entry.compressedSize), method.c_str());
        out << line;
        PrintDate(out, entry.modDate, entry.modTime);
        out << "  " << Hex32(entry.crc32) << "  " << Printable(entry.name) << "\n";
        size += entry.uncompressedSize;
        packed += entry.compressedSize;
    }
    out << Counted(inspection.entries.size(), "entry", "entries") << ", "
        << Counted(size, "byte", "bytes") << ", " << packed << " packed\n";
    if (!inspection.walkProblem.empty()) out << "archive: " << inspection.walkProblem << "\n";
}

} // namespace sfxmake
