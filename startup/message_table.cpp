// The message table: unpacked once at start-up into a block that lives until the program ends.
#include "startup/message_table.h"

#include "archive/buffered_io.h"
#include "inflate/inflate.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "startup/abort.h"
#include "startup/message_table_data.h"

namespace sfx {

char* messageBuffer;

static_assert(kDialogTemplateOffset + kDialogTemplateSize == kUnpackedTableSize,
              "the template runs to the end of the table");
static_assert(kDialogTemplateSize <= kDialogTemplateBlock,
              "the template fits the block the dialog runs from");
static_assert(kMessageBufferSize <= 0xFFFF && kPackedTableSize <= 0xFFFF,
              "the block and the stream are counted in 16 bits");

namespace {

unsigned Offset(unsigned id) {
    return messageOffsets[2 * id] | unsigned{messageOffsets[2 * id + 1]} << 8;
}

} // namespace

void LoadMessageTable() {
    messageBuffer = static_cast<char*>(win::LocalAlloc(win::LMEM_ZEROINIT, kMessageBufferSize));
    if (messageBuffer == nullptr) ShowHeaderCorrupt();
    // The decoder stops at the table's end, so the tail behind it stays zero whatever the stream.
    InflateInMemory(packedMessageTable, kPackedTableSize, reinterpret_cast<uint8_t*>(messageBuffer),
                    kUnpackedTableSize);
    // The texts only: the template is a record of bytes.
    win::OemToAnsiBuff(messageBuffer, messageBuffer,
                       static_cast<win::UINT>(Offset(kMsgDialogTemplate)));
}

const char* LookupMessage(unsigned id) {
    return messageBuffer + Offset(id);
}

} // namespace sfx
