// The main dialog as it must come out of its template: a small reader of the Windows 3.x binary
// format, written apart from the generator, and the dialog's header and controls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The fields follow the columns of the expected rows in ExpectMainDialog, which fill them by
// position, not the order of the record. A record holds the rectangle first, then id, style, class
// and text.
struct DialogControl {
    unsigned id;
    unsigned classCode; // 0x80 BUTTON, 0x81 EDIT, 0x82 STATIC
    uint32_t style;
    unsigned x, y, cx, cy;
    std::string text;
};

// When the style lacks the font bit, pointSize and face keep their empty defaults.
struct DialogTemplate {
    uint32_t style = 0;
    unsigned x = 0, y = 0, cx = 0, cy = 0;
    std::string menu, className, caption, face;
    unsigned pointSize = 0;
    std::vector<DialogControl> controls;
    size_t bytesRead = 0;
};

// Reads the template, failing the test at the first read past its end.
inline DialogTemplate ReadDialogTemplate(const uint8_t* bytes, size_t size) {
    DialogTemplate dialog;
    size_t at = 0;
    bool overrun = false;
    auto byte = [&]() -> unsigned {
        // Past the end every read gives 0 and leaves the position alone, so a short template never
        // leads outside the array. The flag stays set and ends the loops below.
        if (at >= size) {
            overrun = true;
            return 0;
        }
        return bytes[at++];
    };
    // Each operand is read in its own statement: the order of evaluation inside one is not fixed.
    auto word = [&] {
        unsigned low = byte();
        return low | byte() << 8;
    };
    auto dword = [&] {
        uint32_t low = word();
        // Low half first: the bytes C4 00 C8 90 give 0x00C4, then 0x90C8, together 0x90C800C4.
        return low | uint32_t(word()) << 16;
    };
    auto text = [&] {
        std::string s;
        // The terminating zero is consumed but not stored, so an empty text still takes one byte.
        for (unsigned c; !overrun && (c = byte()) != 0;)
            s += static_cast<char>(c);
        return s;
    };
    dialog.style = dword();
    unsigned count = byte();
    dialog.x = word();
    dialog.y = word();
    dialog.cx = word();
    dialog.cy = word();
    dialog.menu = text();
    dialog.className = text();
    dialog.caption = text();
    // Without this bit the template has no font fields, and reading them would swallow the start
    // of the first control.
    if (dialog.style & 0x40) { // DS_SETFONT
        dialog.pointSize = word();
        dialog.face = text();
    }
    for (unsigned i = 0; i < count && !overrun; ++i) {
        DialogControl control;
        control.x = word();
        control.y = word();
        control.cx = word();
        control.cy = word();
        control.id = word();
        control.style = dword();
        control.classCode = byte();
        control.text = text();
        unsigned creationData = byte();
        EXPECT_EQ(creationData, 0u) << "control " << control.id << " carries no creation data";
        // Skipping the data keeps the next record aligned even after the check above has failed. A
        // length that leads past the end shows up as an overrun at the next read or, after the
        // last control, as a wrong bytesRead.
        at += creationData;
        dialog.controls.push_back(control);
    }
    EXPECT_FALSE(overrun) << "the template ends inside a record";
    dialog.bytesRead = at;
    return dialog;
}

inline void ExpectMainDialog(const uint8_t* bytes, size_t size) {
    // 32 bytes of header and font, 17 fixed bytes for each of the 12 controls (204) and 89
    // characters of control text make 325.
    ASSERT_EQ(size, 325u);
    DialogTemplate dialog = ReadDialogTemplate(bytes, size);
    EXPECT_EQ(dialog.bytesRead, size) << "the last control ends the template";
    EXPECT_EQ(dialog.style, 0x90C800C4u);
    EXPECT_EQ(dialog.x, 94u);
    EXPECT_EQ(dialog.y, 23u);
    EXPECT_EQ(dialog.cx, 230u);
    EXPECT_EQ(dialog.cy, 114u);
    EXPECT_EQ(dialog.menu, "");
    EXPECT_EQ(dialog.className, "");
    EXPECT_EQ(dialog.caption, "");
    EXPECT_EQ(dialog.pointSize, 8u);
    EXPECT_EQ(dialog.face, "MS Sans Serif");

    // Rows stand in template order because they are compared by index. Control 104 precedes 112
    // although it sits lower (y 78 against 60), so sorting them by position would break the match.
    const DialogControl expected[] = {
        {101, 0x82, 0x50020000, 6, 6, 162, 19, ""},
        {105, 0x82, 0x50020000, 6, 27, 74, 8, "Unzip To &Directory: "},
        {106, 0x81, 0x50810080, 6, 39, 162, 12, ""},
        {102, 0x80, 0x50010003, 6, 56, 161, 10, "&Overwrite Files Without Prompting"},
        {111, 0x80, 0x50010003, 6, 70, 166, 10, ""},
        {1, 0x80, 0x50010001, 174, 6, 50, 14, "&Unzip"},
        {113, 0x80, 0x50010000, 174, 24, 50, 14, "Run &Tarvel"},
        {2, 0x80, 0x50010000, 174, 42, 50, 14, "&Close"},
        {104, 0x80, 0x50010000, 174, 78, 50, 14, "&Help"},
        {112, 0x80, 0x50010000, 174, 60, 50, 14, "&About"},
        {103, 0x82, 0x50020000, 17, 82, 153, 8, ""},
        {109, 0x82, 0x50020001, 0, 100, 230, 8, ""},
    };
    // Must stop the function on a mismatch, since the loop indexes both lists with one counter.
    ASSERT_EQ(dialog.controls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const DialogControl& want = expected[i];
        const DialogControl& got = dialog.controls[i];
        SCOPED_TRACE("control " + std::to_string(want.id));
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.classCode, want.classCode);
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.text, want.text);
    }
}
