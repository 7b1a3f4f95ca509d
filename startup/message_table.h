// The packed message table: every text the program shows and its dialog template.
#pragma once

#include <cstdint>

namespace sfx {

// Message ids, in table order.
enum MessageId : unsigned {
    kMsgAbortQuestion = 0,        // "Abort unzip operation?"
    kMsgFileInUse = 1,            // "File %s is in use by the system.  Skipping ..."
    kMsgUnzipAborted = 2,         // "Unzip Aborted"
    kMsgErrorRunning = 3,         // "Error running command %s"
    kMsgErrorChangingDir = 4,     // "Error changing to "Unzip To" directory"
    kMsgOverwrite = 5,            // "File %s already exists.  Overwrite file?"
    kMsgNoDirectory = 6,          // "No directory specified."
    kMsgUnused7 = 7,
    kMsgTempFolder = 8,           // "\TEMP"
    kMsgTempVariable = 9,         // "TEMP="
    kMsgUnzipped = 10,            // "%d files unzipped successfully"
    kMsgIntroduction = 11,        // "To unzip all files in %s to the specified directory ..."
    kMsgArchiverName = 12,        // "Tarvel"
    kMsgExtensionsSection = 13,   // "extensions"
    kMsgRunLabel = 14,            // "When Done Unzipping &Run: "
    kMsgUnused15 = 15,
    kMsgArchiverNotFound = 16,    // "Tarvel not found on your system." ...
    kMsgCannotCreate = 17,        // "Can't create output file: %s"
    kMsgUnsupportedMethod = 18,   // "Unsupported compression method"
    kMsgBadCrc = 19,              // "ZIP damaged: file %s: Bad CRC %08lx (should be %08lx)..."
    kMsgInvalidHeader = 20,       // "Invalid ZIP header.  Possible cause: file transfer error."
    kMsgCannotCreateDir = 21,     // "Could not create %s - aborting unzip operation"
    kMsgUnzipping = 22,           // "Unzipping %s"
    kMsgWriteError = 23,          // "Error writing to %s.  Possible cause: disk full."
    kMsgReadError = 24,           // "Error reading %s.  Possible cause: ..."
    kMsgIoError = 25,             // "I/O error on file.  Possible cause: file transfer error."
    kMsgHelp = 26,                // the Help text
    kMsgZipChanged = 27,          // "ZIP is damaged or has been changed since it was created"
    kMsgAbout = 28,               // the About text
    kMsgUnused29 = 29,
    kMsgUnused30 = 30,
    kMsgDialogTemplate = 31,      // the main dialog's template, 325 bytes
};

constexpr unsigned kMessageCount = 32;

// Unpacks the table into messageBuffer and converts its texts to ANSI.
void LoadMessageTable();
// The first byte of message id inside messageBuffer.
const char* LookupMessage(unsigned id);

} // namespace sfx
