#include "archive/entry_name.h"

#include "archive/archive_reads.h"
#include "archive/entry.h"
#include "archive/little_endian.h"
#include "archive/local_header.h"
#include "archive/zip_records.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "startup/crc32.h"

namespace sfx {

bool entryNameCut;

namespace {

constexpr unsigned kUnicodePathFixed = 5; // the version, the CRC-32 of the header's name
constexpr unsigned kUnicodePathCrc = 1;

bool fromUnicodePath; // nameBuffer holds the name of the entry's Unicode Path block

} // namespace

// The running CRC of the entries is not in use between entries, so it serves here.
void ReadUnicodePath(uint16_t size) {
    if (size < kUnicodePathFixed) {
        SkipArchive(size);
        return;
    }
    uint8_t fixed[kUnicodePathFixed];
    ReadArchive(fixed, kUnicodePathFixed);
    unsigned length = size - kUnicodePathFixed;
    bool forThisName = fixed[0] == 1 && !entryNameCut && !fromUnicodePath && length <= kLongestPath;
    if (forThisName) {
        runningCrc = 0xFFFFFFFF;
        Crc32Update(reinterpret_cast<const uint8_t*>(nameBuffer), localHeader.nameLength);
        forThisName = ~runningCrc == Load32(fixed + kUnicodePathCrc);
    }
    if (!forThisName) {
        SkipArchive(length);
        return;
    }
    ReadArchive(nameBuffer, length);
    nameBuffer[length] = '\0';
    fromUnicodePath = true;
}

char DecodeEntryName(char last) {
    bool utf8 = fromUnicodePath || (localHeader.generalFlags & zip::kFlagUtf8) != 0;
    fromUnicodePath = false;
    if (!entryNameCut && !utf8) entryNameCut = win::OemNameToText(nameBuffer, kPathSize) == 0;
    if (entryNameCut) return last;
    int length = win::lstrlen(nameBuffer);
    return length > 0 ? nameBuffer[length - 1] : '\0';
}

} // namespace sfx
