#!/usr/bin/env python3
"""Packs the desktop window's built-in tables into a source file of the program.

    generate_x11_tables.py FONT.pcf.gz LIBDEFLATE OUT_CPP OUT_H

The tables are
  - the glyphs of a misc-fixed 6x13 font (public domain) for Latin, Greek and Cyrillic text (the
    program draws each from its first column of ink and advances by the ink's width and one blank
    column, so that the text is proportionally spaced, as dialog text is);
  - the Unicode characters of the legacy keysyms that keyboard layouts for those scripts send.

Each table is one raw DEFLATE stream at libdeflate's best level (LIBDEFLATE is the path of its
shared library), which the program unpacks with its own decoder when the desktop window opens: two
streams, because each packs better with Huffman codes of its own. The glyph runs (which characters
have glyphs) stay unpacked.
"""
import ctypes
import gzip
import struct
import sys

HEIGHT = 13
ASCENT = 11

# Characters that get glyphs: what file names in Latin, Greek and Cyrillic scripts use, the
# punctuation of the texts, and the replacement character for everything else.
RANGES = [(0x20, 0x7E), (0xA0, 0x24F), (0x370, 0x3FF), (0x400, 0x4FF), (0x2010, 0x2027),
          (0x20AC, 0x20AC), (0x2116, 0x2116), (0xFFFD, 0xFFFD)]

# PCF table types.
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_COMPRESSED_METRICS = 0x100


def fail(what):
    sys.exit("generate_x11_tables: " + what)


def read_font(path):
    """Returns {code point: list of HEIGHT rows}, bit x of a row being column x from the left."""
    data = gzip.open(path).read()
    if data[:4] != b"\x01fcp":
        fail(path + " is not a PCF font")
    count, = struct.unpack_from("<i", data, 4)
    tables = {}
    for i in range(count):
        kind, _, _, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
        tables[kind] = offset

    def table(kind):
        if kind not in tables:
            fail(path + " lacks table %d" % kind)
        fmt, = struct.unpack_from("<i", data, tables[kind])
        return fmt, ">" if fmt & 4 else "<", tables[kind] + 4

    fmt, order, at = table(PCF_METRICS)
    metrics = []
    if fmt & PCF_COMPRESSED_METRICS:
        n, = struct.unpack_from(order + "h", data, at)
        at += 2
        for _ in range(n):
            metrics.append(tuple(b - 0x80 for b in data[at:at + 5]))
            at += 5
    else:
        n, = struct.unpack_from(order + "i", data, at)
        at += 4
        for _ in range(n):
            metrics.append(struct.unpack_from(order + "5h", data, at))
            at += 12

    fmt, order, at = table(PCF_BITMAPS)
    n, = struct.unpack_from(order + "i", data, at)
    offsets = struct.unpack_from(order + "%di" % n, data, at + 4)
    bits_base = at + 4 + 4 * n + 16
    row_pad = 1 << (fmt & 3)
    msb_first = bool(fmt & 8)

    fmt, order, at = table(PCF_BDF_ENCODINGS)
    min2, max2, min1, max1, _ = struct.unpack_from(order + "5h", data, at)
    columns = max2 - min2 + 1
    indices = struct.unpack_from(order + "%dH" % (columns * (max1 - min1 + 1)), data, at + 10)

    glyphs = {}
    for position, index in enumerate(indices):
        if index == 0xFFFF:
            continue
        code = (min1 + position // columns) * 256 + min2 + position % columns
        left, right, _, ascent, descent = metrics[index][:5]
        row_bytes = ((right - left + 7) // 8 + row_pad - 1) // row_pad * row_pad
        rows = [0] * HEIGHT
        for y in range(ascent + descent):
            line = ASCENT - ascent + y
            for x in range(right - left):
                byte = data[bits_base + offsets[index] + y * row_bytes + x // 8]
                bit = (byte >> (7 - x % 8)) & 1 if msb_first else (byte >> (x % 8)) & 1
                column = left + x
                if bit and 0 <= line < HEIGHT and 0 <= column < 8:
                    rows[line] |= 1 << column
        glyphs[code] = rows
    return glyphs


class Packer:
    """Raw DEFLATE at libdeflate's best level, through its shared library."""

    BEST_LEVEL = 12

    def __init__(self, path):
        try:
            self.lib = ctypes.CDLL(path)
        except OSError as error:
            fail("cannot load libdeflate: %s" % error)
        self.lib.libdeflate_alloc_compressor.restype = ctypes.c_void_p
        self.lib.libdeflate_alloc_compressor.argtypes = [ctypes.c_int]
        self.lib.libdeflate_deflate_compress.restype = ctypes.c_size_t
        self.lib.libdeflate_deflate_compress.argtypes = [
            ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_size_t]
        self.lib.libdeflate_free_compressor.argtypes = [ctypes.c_void_p]

    def pack(self, data):
        compressor = self.lib.libdeflate_alloc_compressor(self.BEST_LEVEL)
        if not compressor:
            fail("libdeflate has no compressor at level %d" % self.BEST_LEVEL)
        out = ctypes.create_string_buffer(len(data) + 1024)
        size = self.lib.libdeflate_deflate_compress(compressor, bytes(data), len(data), out,
                                                    len(out))
        self.lib.libdeflate_free_compressor(compressor)
        if size == 0:
            fail("libdeflate could not pack %d bytes" % len(data))
        return out.raw[:size]


# Legacy keysyms: page (the keysym's second byte) -> 96 characters for keysyms 0xA0..0xFF of it.
def latin_page(encoding):
    return [ord(bytes([0xA0 + i]).decode(encoding, "replace")) for i in range(96)]


def cyrillic_page():
    page = [0] * 96
    # 0x6A1..0x6AF: the letters of Serbian, Macedonian, Ukrainian and Belarusian beyond Russian's,
    # small; 0x6B1..0x6BF their capitals; 0x6B0 the numero sign.
    small = [0x452, 0x453, 0x451, 0x454, 0x455, 0x456, 0x457, 0x458, 0x459, 0x45A, 0x45B, 0x45C,
             0x491, 0x45E, 0x45F]
    for i, c in enumerate(small):
        page[1 + i] = c
        page[0x11 + i] = c - 1 if c == 0x491 else c - 0x50
    page[0x10] = 0x2116
    # 0x6C0..0x6FF: the Russian alphabet in KOI8 order.
    for i in range(64):
        page[0x20 + i] = ord(bytes([0xC0 + i]).decode("koi8_r"))
    return page


def greek_page():
    page = [0] * 96
    accented = {0xA1: 0x386, 0xA2: 0x388, 0xA3: 0x389, 0xA4: 0x38A, 0xA5: 0x3AA, 0xA7: 0x38C,
                0xA8: 0x38E, 0xA9: 0x3AB, 0xAB: 0x38F, 0xAE: 0x385, 0xAF: 0x2015, 0xB1: 0x3AC,
                0xB2: 0x3AD, 0xB3: 0x3AE, 0xB4: 0x3AF, 0xB5: 0x3CA, 0xB6: 0x390, 0xB7: 0x3CC,
                0xB8: 0x3CD, 0xB9: 0x3CB, 0xBA: 0x3B0, 0xBB: 0x3CE}
    for low, c in accented.items():
        page[low - 0xA0] = c
    # Small letters alpha..omega at 0xE1..0xF9 with the final sigma after sigma, and the capitals
    # in the same places 0x20 lower, where there is no capital final sigma.
    smalls = list(range(0x3B1, 0x3C2)) + [0x3C3, 0x3C2] + list(range(0x3C4, 0x3CA))
    capitals = list(range(0x391, 0x3A2)) + [0x3A3, 0] + list(range(0x3A4, 0x3AA))
    for i, c in enumerate(capitals):
        page[0x21 + i] = c
    for i, c in enumerate(smalls):
        page[0x41 + i] = c
    return page


KEYSYM_PAGES = [(1, latin_page("iso8859_2")), (2, latin_page("iso8859_3")),
                (3, latin_page("iso8859_4")), (6, cyrillic_page()), (7, greek_page())]


def write_bytes(out, name, data):
    out.write("const uint8_t %s[%d] = {\n" % (name, len(data)))
    for i in range(0, len(data), 16):
        out.write("    " + " ".join("%d," % b for b in data[i:i + 16]) + "\n")
    out.write("};\n\n")


def main():
    if len(sys.argv) != 5:
        fail("usage: generate_x11_tables.py FONT.pcf.gz LIBDEFLATE OUT_CPP OUT_H")
    font, libdeflate, out_cpp, out_h = sys.argv[1:]
    packer = Packer(libdeflate)
    glyphs = read_font(font)
    codes = [c for first, last in RANGES for c in range(first, last + 1) if c in glyphs]
    if 0xFFFD not in glyphs or any(c not in glyphs for c in range(0x20, 0x7F)):
        fail(font + " lacks ASCII or the replacement character")

    runs = []
    for c in codes:
        if runs and runs[-1][0] + runs[-1][1] == c:
            runs[-1][1] += 1
        else:
            runs.append([c, 1])

    rows = bytearray()
    for c in codes:
        rows += bytes(glyphs[c])
    # Each keysym's character as its distance from the Latin-1 character of the same low byte,
    # which is 0 for much of the Latin pages; all the low bytes first, then the high bytes, which
    # are nearly all 0 or 0xFF.
    distances = [((0 if c == 0xFFFD else c) - (0xA0 + i)) & 0xFFFF
                 for _, page in KEYSYM_PAGES for i, c in enumerate(page)]
    keysyms = bytes(d & 0xFF for d in distances) + bytes(d >> 8 for d in distances)
    packed_rows = packer.pack(rows)
    packed_keysyms = packer.pack(keysyms)

    notice = "// Generated by tools/x11_tables/generate_x11_tables.py from %s: do not edit.\n" % (
        font.rsplit("/", 1)[-1])
    with open(out_h, "w") as h:
        h.write(notice)
        h.write("#pragma once\n\n#include <cstdint>\n\nnamespace win::frontend::x11 {\n\n")
        h.write("constexpr unsigned kGlyphCount = %d;\n" % len(codes))
        h.write("constexpr unsigned kGlyphHeight = %d;\n" % HEIGHT)
        h.write("constexpr unsigned kGlyphAscent = %d;\n" % ASCENT)
        h.write("constexpr unsigned kGlyphRunCount = %d;\n" % len(runs))
        h.write("constexpr unsigned kKeysymPageCount = %d;\n" % len(KEYSYM_PAGES))
        h.write("// The unpacked tables: kGlyphCount glyphs of kGlyphHeight rows, one byte a row\n"
                "// (bit 0 the leftmost column); then for each keysym page the characters of its\n"
                "// keysyms 0xA0..0xFF, each less 0xA0 and its place in the page (so 0 for the\n"
                "// Latin-1 character), 16 bits: kKeysymCount low bytes, then as many high bytes.\n")
        h.write("constexpr unsigned kGlyphRowsOffset = 0;\n")
        h.write("constexpr unsigned kKeysymPagesOffset = %d;\n" % len(rows))
        h.write("constexpr unsigned kKeysymCount = %d;\n" % len(distances))
        h.write("constexpr unsigned kUnpackedTablesSize = %d;\n" % (len(rows) + len(keysyms)))
        h.write("constexpr unsigned kPackedGlyphRowsSize = %d;\n" % len(packed_rows))
        h.write("constexpr unsigned kPackedKeysymsSize = %d;\n\n" % len(packed_keysyms))
        h.write("// Runs of consecutive characters that have glyphs, in glyph order.\n")
        h.write("struct GlyphRun {\n    uint16_t first, count;\n};\n")
        h.write("extern const GlyphRun kGlyphRuns[kGlyphRunCount];\n")
        h.write("// The keysym page (second byte of the keysym) of each keysym table.\n")
        h.write("extern const uint8_t kKeysymPages[kKeysymPageCount];\n")
        h.write("// The streams of the glyph rows and of the keysym tables.\n")
        h.write("extern const uint8_t kPackedGlyphRows[kPackedGlyphRowsSize];\n")
        h.write("extern const uint8_t kPackedKeysyms[kPackedKeysymsSize];\n\n")
        h.write("} // namespace win::frontend::x11\n")
    with open(out_cpp, "w") as cpp:
        cpp.write(notice)
        cpp.write('#include "platform/posix/frontend/x11/x11_tables_data.h"\n\n')
        cpp.write("namespace win::frontend::x11 {\n\n")
        cpp.write("const GlyphRun kGlyphRuns[kGlyphRunCount] = {\n")
        for first, count in runs:
            cpp.write("    {0x%04X, %d},\n" % (first, count))
        cpp.write("};\n\nconst uint8_t kKeysymPages[kKeysymPageCount] = {%s};\n\n" %
                  ", ".join(str(p) for p, _ in KEYSYM_PAGES))
        write_bytes(cpp, "kPackedGlyphRows", packed_rows)
        write_bytes(cpp, "kPackedKeysyms", packed_keysyms)
        cpp.write("} // namespace win::frontend::x11\n")


if __name__ == "__main__":
    main()
