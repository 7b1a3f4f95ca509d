// The listing and the test: WalkArchive with an entry's work of their own. Both read the own file
// only; the test decodes into the output buffer, which writes nowhere without an output file.
#include "archive/listing.h"

#include "archive/buffered_io.h"
#include "archive/dos_date_time.h"
#include "archive/entry.h"
#include "archive/local_header.h"
#include "archive/path_text.h"
#include "archive/walk.h"
#include "platform/console.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "startup/abort.h"
#include "startup/crc32.h"
#include "startup/message_table.h"
#include "startup/self_check.h"
#include "startup/sfx_header.h"
#include "startup/startup.h"

namespace sfx {

namespace {

uint32_t entriesSeen; // listed, or files tested
uint32_t entriesDamaged;
uint64_t totalSize;

// A number in decimal: sizes and their sum outgrow the formatter's 32 bits.
const char* Decimal(char (&text)[21], uint64_t value) {
    char* p = text + sizeof text - 1;
    *p = '\0';
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return p;
}

void Print(const char* text) {
    win::WriteStdHandle(win::STD_OUTPUT_HANDLE, text);
}

void (*walkEntry)(); // what Walk does with each entry

void WalkFromTheStart() {
    auto zipStart = static_cast<win::LONG>(HeaderZipStart());
    if (win::_llseek(selfFile, zipStart, 0) != zipStart) ShowFatal(LookupMessage(kMsgIoError));
    WalkArchive(walkEntry);
}

// The archive from its first record, entry by entry, under a frame of its own; the code the
// frame returns.
int Walk(void (*entry)()) {
    entriesSeen = entriesDamaged = 0;
    totalSize = 0;
    walkEntry = entry;
    return WithAbortFrame(WalkFromTheStart);
}

// The name in ANSI, every control character shown as '_' (C1 as UTF-8 writes it too), so that
// no name breaks the listing or drives the terminal.
void ShowableName() {
    win::OemToAnsi(nameBuffer, ansiPath);
    char* out = ansiPath;
    for (const char* in = ansiPath; *in != '\0'; ++in) {
        auto byte = static_cast<unsigned char>(*in);
        bool c1 = byte == 0xC2 && static_cast<unsigned char>(in[1]) >= 0x80 &&
                  static_cast<unsigned char>(in[1]) <= 0x9F;
        if (c1) ++in;
        *out++ = c1 || byte < 0x20 || byte == 0x7F ? '_' : *in;
    }
    *out = '\0';
}

void ListEntry() {
    ReadLocalEntry();
    ShowableName();
    uint16_t date = NearestValidDosDate(localHeader.modDate);
    uint16_t time = NearestValidDosTime(localHeader.modTime);
    char size[21], line[kPathSize + 48];
    win::wsprintf(line, "%9s  %04u-%02u-%02u %02u:%02u   %s\n",
                  Decimal(size, localHeader.uncompressedSize), 1980u + (date >> 9),
                  (date >> 5) & 15u, date & 31u, time >> 11, (time >> 5) & 63u, ansiPath);
    Print(line);
    ++entriesSeen;
    totalSize += localHeader.uncompressedSize;
    SkipEntryData();
}

// Decodes the entry as an unzip run does; a fault shows its box and aborts to TestEntry's frame.
void CheckEntryData() {
    ShowableName();
    if (localHeader.method != zip::kMethodStored && localHeader.method != zip::kMethodDeflated) {
        FormatWithPath(messageText, "%s: %s", ansiPath, LookupMessage(kMsgUnsupportedMethod));
        ShowFatal(messageText);
    }
    if (!DecodeEntryData() || runningCrc != localHeader.crc32) {
        FormatWithPath(messageText, LookupMessage(kMsgBadCrc), ansiPath, runningCrc,
                       localHeader.crc32);
        ShowFatal(messageText);
    }
}

// A damaged file is told of and counted, and the test goes on behind its data.
void TestEntry() {
    if (ReadLocalEntry()) {
        ++entriesSeen;
        if (WithAbortFrame(CheckEntryData) != kNoAbort) ++entriesDamaged;
    }
    SkipEntryData();
}

} // namespace

int ListArchive() {
    char line[kPathSize + 96];
    win::wsprintf(line,
                  "Archive:  %s\n"
                  "  Length      Date    Time    Name\n"
                  "---------  ---------- -----   ----\n",
                  FileNamePart(selfPath));
    Print(line);
    if (Walk(ListEntry) != kNoAbort) return kExitFailed;
    char total[21];
    win::wsprintf(line,
                  "---------                     -------\n"
                  "%9s                     %u file%s\n",
                  Decimal(total, totalSize), entriesSeen, entriesSeen == 1 ? "" : "s");
    Print(line);
    return 0;
}

// A walk that could not go on has said why, and ends the test without a result.
int TestArchive() {
    if (Walk(TestEntry) != kNoAbort) return kExitFailed;
    char line[kPathSize + 64];
    win::wsprintf(line, "%u of %u files damaged in %s.\n", entriesDamaged, entriesSeen,
                  FileNamePart(selfPath));
    Print(line);
    return entriesDamaged == 0 ? 0 : kExitFailed;
}

} // namespace sfx
