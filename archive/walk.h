// One unzip run: the appended archive read in file order from zipStart to its end record.
#pragma once

#include <cstdint>

namespace sfx {

// kNoAbort when the walk reached the end record; otherwise the abort code (kAbortCancelled, or
// kAbortFailed for a failure or a confirmed abort). The caller has set unzipToFolder (OEM),
// overwriteFlag and filesUnzipped.
int16_t ExtractAll();
// Reads records until the end record; returns 0.
int WalkArchive();
// One local header with its name and extra field, and the entry behind it.
void ProcessLocalEntry();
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
