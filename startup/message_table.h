// The packed message table: every text the program shows and its dialog template.
#pragma once

#include <cstdint>

#include "startup/message_table_data.h" // generated: the message ids and the table's sizes

namespace sfx {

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
