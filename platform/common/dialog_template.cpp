// Reading the binary dialog template.
#include "platform/common/dialog_template.h"

#include "platform/user.h"

namespace win::common {
namespace {

// Hands out the next count bytes, or clears ok and leaves the position alone. Nothing here sets ok
// again, so after one failure every later read fails too, and a caller can read a run of fields
// and test ok once at the end.
const uint8_t* Take(TemplateReader* reader, size_t count) {
    // Comparing count with the bytes left avoids forming a pointer past end; at must not be beyond
    // end.
    if (!reader->ok || static_cast<size_t>(reader->end - reader->at) < count) {
        reader->ok = false;
        return nullptr;
    }
    const uint8_t* at = reader->at;
    reader->at += count;
    return at;
}

unsigned Byte(TemplateReader* reader) {
    const uint8_t* at = Take(reader, 1);
    return at != nullptr ? at[0] : 0;
}

// Low byte first: the bytes 34 12 (hex) read as 0x1234. A failed read gives 0.
unsigned Word(TemplateReader* reader) {
    const uint8_t* at = Take(reader, 2);
    return at != nullptr ? at[0] | (at[1] << 8) : 0;
}

DWORD Dword(TemplateReader* reader) {
    // Read in its own statement because the operands of | have no fixed order, and the low word
    // must be taken first.
    DWORD low = Word(reader);
    return low | (static_cast<DWORD>(Word(reader)) << 16);
}

// The result points into the template, so those bytes must outlive it. Text that reaches end
// without a zero byte clears ok and gives "".
const char* String(TemplateReader* reader) {
    const uint8_t* start = reader->at;
    while (reader->ok) {
        const uint8_t* at = Take(reader, 1);
        if (at != nullptr && *at == 0) return reinterpret_cast<const char*>(start);
    }
    return "";
}

// A string, or an ordinal after 0xFF (which stands for no text here).
const char* NameOrOrdinal(TemplateReader* reader) {
    if (reader->ok && reader->at < reader->end && *reader->at == 0xFF) {
        Take(reader, 3);
        return "";
    }
    return String(reader);
}

// The cast restores the sign: 0xFFFF becomes -1.
int16_t Signed(TemplateReader* reader) {
    return static_cast<int16_t>(Word(reader));
}

} // namespace

bool ParseDialogHeader(TemplateReader* reader, DialogHeader* header) {
    header->style = Dword(reader);
    header->itemCount = static_cast<int>(Byte(reader));
    header->x = Signed(reader);
    header->y = Signed(reader);
    header->cx = Signed(reader);
    header->cy = Signed(reader);
    NameOrOrdinal(reader); // menu: a dialog here has none
    NameOrOrdinal(reader); // class: always the dialog class
    header->caption = String(reader);
    header->pointSize = 0;
    header->faceName = "";
    if (header->style & DS_SETFONT) {
        header->pointSize = Signed(reader);
        header->faceName = String(reader);
    }
    return reader->ok;
}

bool ParseDialogItem(TemplateReader* reader, DialogItem* item) {
    item->x = Signed(reader);
    item->y = Signed(reader);
    item->cx = Signed(reader);
    item->cy = Signed(reader);
    item->id = Signed(reader);
    item->style = Dword(reader);
    unsigned code = Byte(reader);
    // This rejection leaves ok as it was, so callers must go by the return value, not by the
    // reader.
    if (code < kTemplateButton || code > kTemplateStatic) return false;
    item->classCode = static_cast<uint8_t>(code);
    item->text = NameOrOrdinal(reader);
    // The inner read runs first and supplies the count; a count of 0 takes nothing more.
    Take(reader, Byte(reader)); // creation data, which no class here reads
    return reader->ok;
}

} // namespace win::common
