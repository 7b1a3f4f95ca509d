// The packed message table: every text the program shows and its dialog template.
#pragma once

#include <cstdint>

#include "startup/message_table_data.h" // generated: the table's sizes

namespace sfx {

// Message ids, in table order.
enum MessageId : unsigned {
    kMsgAbortQuestion = 0,    // "Abort unzip operation?"
    kMsgFileInUse = 1,        // "File %s is in use by the system.  Skipping ..."
    kMsgUnzipAborted = 2,     // "Unzip Aborted"
    kMsgErrorRunning = 3,     // "Error running command %s"
    kMsgErrorChangingDir = 4, // "Error changing to "Unzip To" directory"
    kMsgOverwrite = 5,        // "File %s already exists.  Overwrite file?"
    kMsgNoDirectory = 6,      // "No directory specified."
    kMsgUnused7 = 7,
    kMsgTempFolder = 8,         // "\TEMP"
    kMsgTempVariable = 9,       // "TEMP="
    kMsgUnzipped = 10,          // "%d files unzipped successfully"
    kMsgIntroduction = 11,      // "To unzip all files in %s to the specified directory ..."
    kMsgArchiverName = 12,      // "Tarvel"
    kMsgExtensionsSection = 13, // "extensions"
    kMsgRunLabel = 14,          // "When Done Unzipping &Run: "
    kMsgUnused15 = 15,
    kMsgArchiverNotFound = 16,  // "Tarvel not found on your system." ...
    kMsgCannotCreate = 17,      // "Can't create output file: %s"
    kMsgUnsupportedMethod = 18, // "Unsupported compression method"
    kMsgBadCrc = 19,            // "ZIP damaged: file %s: Bad CRC %08lx (should be %08lx)..."
    kMsgInvalidHeader = 20,     // "Invalid ZIP header.  Possible cause: file transfer error."
    kMsgCannotCreateDir = 21,   // "Could not create %s - aborting unzip operation"
    kMsgUnzipping = 22,         // "Unzipping %s"
    kMsgWriteError = 23,        // "Error writing to %s.  Possible cause: disk full."
    kMsgReadError = 24,         // "Error reading %s.  Possible cause: ..."
    kMsgIoError = 25,           // "I/O error on file.  Possible cause: file transfer error."
    kMsgHelp = 26,              // the Help text
    kMsgZipChanged = 27,        // "ZIP is damaged or has been changed since it was created"
    kMsgAbout = 28,             // the About text
    kMsgUnused29 = 29,
    kMsgUnused30 = 30,
    kMsgDialogTemplate = 31, // the main dialog's template, 325 bytes
};

constexpr unsigned kMessageCount = 32;

// The unpacked table, then a zero tail: the template is not a zero-ended text, and a reader that
// runs past its end still meets zeros inside the block.
extern char* messageBuffer;
constexpr unsigned kMessageBufferTail = 120;
constexpr unsigned kMessageBufferSize = kUnpackedTableSize + kMessageBufferTail;
// WinMain copies the template into a block of this size before running the dialog.
constexpr unsigned kDialogTemplateBlock = 1024;

// Unpacks the table into messageBuffer and converts its texts to ANSI; returns only when the table
// is in place. No memory for messageBuffer shows the header-corrupt text.
void LoadMessageTable();
// The first byte of message id inside messageBuffer; id is 0 to 31 and is not checked.
const char* LookupMessage(unsigned id);

} // namespace sfx
