// Writing the Win32 dialog template from the Windows 3.x one, item by item, in the two steps of
// the template reader. Every number is written little-endian by hand; strings become UTF-16.
//
// Win32 form: style (4), extended style (4), item count (2), x, y, cx, cy (2 each), menu and class
// (a 0 unit each: none and the dialog class), the caption, and with DS_SETFONT the point size (2)
// and the face. Each item starts on a 4-byte boundary: style (4), extended style (4), x, y, cx,
// cy, id (2 each), the class as 0xFFFF and its atom, the text, and a creation-data size (2, 0).
#include "platform/windows/win32_template.h"

#include "platform/common/dialog_template.h"
#include "platform/user.h"
#include "platform/windows/native/native.h"

namespace win::windows {

namespace {

struct Writer {
    uint8_t* at;
    uint8_t* start;
    uint8_t* end;
    bool ok;

    void Word(unsigned value) {
        if (end - at < 2) {
            ok = false;
            return;
        }
        at[0] = static_cast<uint8_t>(value);
        at[1] = static_cast<uint8_t>(value >> 8);
        at += 2;
    }
    void Dword(DWORD value) {
        Word(value & 0xFFFF);
        Word(value >> 16);
    }
    void Text(const char* text) {
        uint16_t units[600];
        size_t count = native::TextToUtf16(text, units, sizeof units / sizeof units[0]);
        if (count == 0) {
            ok = false;
            return;
        }
        for (size_t i = 0; i < count; ++i)
            Word(units[i]);
    }
    void AlignToDword() {
        while (ok && (at - start) % 4 != 0)
            Word(0);
    }
};

} // namespace

size_t Win32TemplateBound(size_t size, int items) {
    return 2 * size + 24 * (static_cast<size_t>(items) + 1) + 64;
}

bool MakeWin32Template(const uint8_t* bytes, size_t size, uint8_t* out, size_t room) {
    common::TemplateReader reader{bytes, bytes + size, true};
    common::DialogHeader header;
    if (!common::ParseDialogHeader(&reader, &header)) return false;
    Writer writer{out, out, out + room, true};
    writer.Dword(header.style);
    writer.Dword(0);
    writer.Word(static_cast<unsigned>(header.itemCount));
    writer.Word(static_cast<uint16_t>(header.x));
    writer.Word(static_cast<uint16_t>(header.y));
    writer.Word(static_cast<uint16_t>(header.cx));
    writer.Word(static_cast<uint16_t>(header.cy));
    writer.Word(0); // no menu
    writer.Word(0); // the dialog class
    writer.Text(header.caption);
    if (header.style & DS_SETFONT) {
        writer.Word(static_cast<uint16_t>(header.pointSize));
        writer.Text(header.faceName);
    }
    for (int i = 0; i < header.itemCount && writer.ok; ++i) {
        common::DialogItem item;
        if (!common::ParseDialogItem(&reader, &item)) return false;
        writer.AlignToDword();
        writer.Dword((item.style | WS_CHILD) & ~WS_POPUP);
        writer.Dword(0);
        writer.Word(static_cast<uint16_t>(item.x));
        writer.Word(static_cast<uint16_t>(item.y));
        writer.Word(static_cast<uint16_t>(item.cx));
        writer.Word(static_cast<uint16_t>(item.cy));
        writer.Word(static_cast<uint16_t>(item.id));
        writer.Word(0xFFFF);
        writer.Word(item.classCode); // the atoms of the predefined classes are the same codes
        writer.Text(item.text);
        writer.Word(0);
    }
    return writer.ok;
}

} // namespace win::windows
