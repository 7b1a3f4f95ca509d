// The Windows 3.x binary dialog template, read in two steps: the header, then each item in turn.
// Every read is checked against the bytes left, since a template comes from whoever made the file.
//
// Header: style (4 bytes), item count (1), x, y, cx, cy (2 each), menu, class, caption, and with
// DS_SETFONT a point size (2) and a face name. Menu and class are a string, or 0xFF and a 2-byte
// ordinal; an empty string means none. Item: x, y, cx, cy, id (2 each), style (4), class (a byte of
// 0x80 or more for a predefined class, else a string), text (a string, or 0xFF and an ordinal), and
// a count of creation-data bytes (1) followed by them. All numbers little-endian; strings end with
// a zero byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

namespace win::common {

// The predefined classes an item may name, by their code in the template.
enum TemplateClass : uint8_t {
    kTemplateButton = 0x80,
    kTemplateEdit = 0x81,
    kTemplateStatic = 0x82,
};

struct TemplateReader {
    const uint8_t* at;
    const uint8_t* end;
    bool ok;
};

struct DialogHeader {
    DWORD style;
    int itemCount;
    int16_t x, y, cx, cy;
    const char* caption;
    // With DS_SETFONT: the font's point size and face; otherwise 0 and "".
    int16_t pointSize;
    const char* faceName;
};

struct DialogItem {
    int16_t x, y, cx, cy;
    int16_t id;
    DWORD style;
    uint8_t classCode; // TemplateClass
    const char* text;  // inside the template
};

// Reads the header; the reader is then at the first item. False for a broken header.
bool ParseDialogHeader(TemplateReader* reader, DialogHeader* header);
// Reads the next item. False when it is broken or of a class other than button, edit and static.
bool ParseDialogItem(TemplateReader* reader, DialogItem* item);

} // namespace win::common
