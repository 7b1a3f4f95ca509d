// The built-in glyphs against the font they were made from, as the X server itself draws it:
// every sampled character has the same ink, row for row, from its first column of ink on.
#include <string>

#include <gtest/gtest.h>

#include "desktop.h"
#include "dialog_layout.h"
#include "e2e/e2e_support.h"
#include "platform/posix/frontend/x11/builtin_tables.h"
#include "platform/posix/frontend/x11/glyphs.h"

using namespace tarvel_test;
using namespace win::frontend::x11;

namespace {

constexpr char kServerFont[] = "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso10646-1";
constexpr int kCellWidth = 6, kCellHeight = 13, kAscent = 11;

// One row of ink as bits, bit 0 the first column of ink of the whole glyph.
using Rows = std::vector<unsigned>;

Rows Cropped(const std::vector<std::vector<bool>>& ink) {
    int first = kCellWidth;
    for (const auto& row : ink)
        for (int x = 0; x < static_cast<int>(row.size()); ++x)
            if (row[x] && x < first) first = x;
    Rows rows;
    for (const auto& row : ink) {
        unsigned bits = 0;
        for (int x = first; x < static_cast<int>(row.size()); ++x)
            if (row[x]) bits |= 1u << (x - first);
        rows.push_back(bits);
    }
    return rows;
}

Rows ServerGlyph(Display* display, XFontStruct* font, uint32_t character) {
    Pixmap pixmap =
        XCreatePixmap(display, DefaultRootWindow(display), kCellWidth * 2, kCellHeight, 1);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XSetForeground(display, gc, 0);
    XFillRectangle(display, pixmap, gc, 0, 0, kCellWidth * 2, kCellHeight);
    XSetForeground(display, gc, 1);
    XSetFont(display, gc, font->fid);
    XChar2b c = {static_cast<unsigned char>(character >> 8), static_cast<unsigned char>(character)};
    XDrawString16(display, pixmap, gc, 0, kAscent, &c, 1);
    XImage* image = XGetImage(display, pixmap, 0, 0, kCellWidth * 2, kCellHeight, 1, XYPixmap);
    std::vector<std::vector<bool>> ink(kCellHeight, std::vector<bool>(kCellWidth * 2));
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth * 2; ++x)
            ink[y][x] = XGetPixel(image, x, y) != 0;
    XDestroyImage(image);
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
    return Cropped(ink);
}

Rows BuiltinGlyph(const std::string& utf8) {
    uint8_t pixels[kCellWidth * 2 * kCellHeight];
    Canvas canvas = {pixels, kCellWidth * 2, kCellHeight, 1, {0, 0, 12, 13}, {}};
    FillBox(&canvas, canvas.clip, 0);
    DrawText(&canvas, 0, 0, utf8.data(), static_cast<int>(utf8.size()), 1, -1);
    std::vector<std::vector<bool>> ink(kCellHeight, std::vector<bool>(kCellWidth * 2));
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth * 2; ++x)
            ink[y][x] = pixels[y * kCellWidth * 2 + x] == 1;
    return Cropped(ink);
}

std::string Utf8(uint32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(Glyphs, AreTheFontsOwnAsTheServerDrawsIt) {
    TARVEL_REQUIRE_DESKTOP();
    ASSERT_TRUE(UnpackBuiltinTables());
    Xvfb server;
    Probe probe(server);
    XFontStruct* font = XLoadQueryFont(probe.display(), kServerFont);
    if (font == nullptr) GTEST_SKIP() << "the server has no " << kServerFont;
    // Samples of every range: ASCII, Latin-1, Latin Extended-A and -B, Greek with its accents,
    // Cyrillic with the letters beyond Russian's, punctuation.
    const uint32_t samples[] = {'A',   'g',   'j',   'M',   '@',    '~',    0xDF,
                                0xE9,  0xFF,  0x105, 0x141, 0x151,  0x17E,  0x1A1,
                                0x219, 0x386, 0x3A9, 0x3AC, 0x3C2,  0x401,  0x416,
                                0x44F, 0x457, 0x491, 0x4E9, 0x2014, 0x20AC, 0x2116};
    for (uint32_t c : samples) {
        EXPECT_EQ(BuiltinGlyph(Utf8(c)), ServerGlyph(probe.display(), font, c))
            << "U+" << std::hex << c;
    }
    // A character without a glyph is drawn as the replacement character.
    EXPECT_EQ(BuiltinGlyph(Utf8(0x5D0)), ServerGlyph(probe.display(), font, 0xFFFD)) << "Hebrew";
    XFreeFont(probe.display(), font);
}

// What the built-in glyphs lack, the server's Japanese font of the same height draws where the
// server has it: in the dialog, a file name's kanji stand as that font draws them, each its full
// cell wide, and an emoji, which no core font holds (their characters have 16 bits), as the
// replacement character.
TEST(Glyphs, WhatTheBuiltInOnesLackComesFromTheServersFont) {
    TARVEL_REQUIRE_DESKTOP();
    ASSERT_TRUE(UnpackBuiltinTables());
    TempFolder folder;
    Xvfb server;
    Probe probe(server);
    XFontStruct* font = XLoadQueryFont(probe.display(), "*-ja-13-*-iso10646-1");
    if (font == nullptr) GTEST_SKIP() << "the server has no 13-pixel Japanese font (xfonts-base)";
    PutFile(folder / "files/readme.txt", "Read me.\n");
    std::string program =
        BuildSfx(folder / "\xe6\x97\xa5\xe6\x9c\xac\xf0\x9f\x98\x80\xe0\xb8\x81.run", // 日本😀ก
                 {folder / "files"}, SfxOptions().Folder(folder / "unzipped"));
    DesktopRun run(program, server.name(), folder, IsolatedEnvironment(folder));
    Window window = WaitForDialog(probe, run);
    ASSERT_NE(window, 0u);
    Image shot = ScreenshotWhen(server, window, folder / "kanji.xwd",
                                [](const Image& image) { return ShowsText(image); });

    // The introduction's first line: "To unzip all files in 日本😀ก.run ...".
    DialogLayout layout;
    tarvel_test::Box intro = layout.Control(6, 6, 162, 19);
    const char before[] = "To unzip all files in ";
    int x = intro.left + MeasureText(before, static_cast<int>(strlen(before)));
    auto shown = [&](int left, int width) {
        std::vector<std::vector<bool>> ink(kCellHeight, std::vector<bool>(width));
        for (int y = 0; y < kCellHeight; ++y)
            for (int column = 0; column < width; ++column)
                ink[y][column] = shot.At(left + column, intro.top + y) == kBlack;
        return Cropped(ink);
    };
    // Each kanji advances by its width in the font.
    XCharStruct extents;
    int direction, ascent, descent;
    XChar2b sun = {0x65, 0xE5};
    XTextExtents16(font, &sun, 1, &direction, &ascent, &descent, &extents);
    int advance = extents.width;
    ASSERT_GT(advance, 0);
    EXPECT_EQ(shown(x, advance), ServerGlyph(probe.display(), font, 0x65E5)) << "日";
    EXPECT_EQ(shown(x + advance, advance), ServerGlyph(probe.display(), font, 0x672C)) << "本";
    // The replacement character, for the emoji and for the Thai letter that the font lacks.
    int mark = MeasureText("\xef\xbf\xbd", 3);
    EXPECT_EQ(shown(x + 2 * advance, mark), BuiltinGlyph(Utf8(0xFFFD))) << "😀";
    EXPECT_EQ(shown(x + 2 * advance + mark, mark), BuiltinGlyph(Utf8(0xFFFD))) << "ก";
    XFreeFont(probe.display(), font);
    Keys(server, "Escape");
    EXPECT_NE(run.Wait(), -1);
}

} // namespace
