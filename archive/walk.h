// One unzip run: the appended archive read in file order from zipStart to its end record.
#pragma once

#include <cstdint>

namespace sfx {

// kNoAbort when the walk reached the end record; otherwise the abort code (kAbortCancelled, or
// kAbortFailed for a failure or a confirmed abort). The caller has set unzipToFolder (OEM),
// overwriteFlag and filesUnzipped.
int16_t ExtractAll();
// An unzip run's entry: read, the decision chain, the writing; or the folder made.
void ProcessLocalEntry();
// Reads records until the end record; returns 0. Each local header is handed to entry, which
// reads the entry with ReadLocalEntry, does its work and ends with SkipEntryData: an unzip run
// writes the entry (ProcessLocalEntry), a listing or a test looks at it (archive/listing.h).
int WalkArchive(void (*entry)() = ProcessLocalEntry);
// Reads one local header into localHeader, with its name (into nameBuffer) and extra field.
// True when the entry is a file: not a folder (a name that ends in a separator), not nameless.
bool ReadLocalEntry();
// Reads past what the entry's data still holds (its budget) and its data descriptor, to the next
// record.
void SkipEntryData();
// Reads past one central directory header with its name, extra field and comment.
void SkipCentralEntry();
// Reads past a ZIP64 end record, as far as its length field says.
void SkipZip64EndRecord();
// Reads the end record and skips its comment; returns 0.
int ReadEndRecord();
// Reads all length bytes of a name; buffer (kPathSize bytes) receives as many as fit and a
// terminator. Returns the name's last byte, which a name cut short no longer shows; 0 when empty.
char ReadEntryName(uint16_t length, char* buffer);

} // namespace sfx
