#!/usr/bin/env python3
"""Draws the Windows program's icon and writes it as an .ico file.

    generate_icon.py OUTPUT.ico

The icon is the project's own: a carton (the archive), closed by a zipper down its middle, with a
green arrow that points out of it (unzipping). It is drawn from the same shapes at 16, 32 and 48
pixels, each pixel by whether its centre lies in a shape, and stored as 16-colour images with a
transparency mask: Explorer picks the size it shows, and the three together take under 3 KB of
the program.
"""
import struct
import sys

SIZES = (16, 32, 48)

# The palette, as (red, green, blue); index 0 stands for transparent pixels too.
PALETTE = [
    (0x00, 0x00, 0x00),  # 0 black
    (0x6B, 0x44, 0x1E),  # 1 the carton's edge
    (0xD9, 0xA5, 0x5F),  # 2 the carton
    (0xF2, 0xCF, 0x92),  # 3 its lid
    (0x3A, 0x3A, 0x3A),  # 4 the zipper's teeth
    (0xB8, 0xB8, 0xB8),  # 5 the zipper's tape
    (0x14, 0x6B, 0x28),  # 6 the arrow's edge
    (0x3C, 0xC2, 0x4A),  # 7 the arrow
] + [(0, 0, 0)] * 8

CARTON = (0.08, 0.20, 0.78, 0.92)  # left, top, right, bottom, as fractions of the size
LID_BOTTOM = 0.34
ZIPPER = (0.38, 0.48)  # left and right of the zipper
ARROW_SHAFT = (0.70, 0.86, 0.36, 0.66)  # left, right, top, bottom
ARROW_HEAD = (0.56, 0.98, 0.62, 0.97)  # left, right, top, tip


def in_carton(u, v):
    left, top, right, bottom = CARTON
    return left <= u < right and top <= v < bottom


def in_arrow(u, v):
    left, right, top, bottom = ARROW_SHAFT
    if left <= u < right and top <= v < bottom:
        return True
    left, right, top, tip = ARROW_HEAD
    if not top <= v < tip:
        return False
    half = (right - left) / 2 * (tip - v) / (tip - top)
    middle = (left + right) / 2
    return middle - half <= u < middle + half


def draw(size):
    """The icon at size pixels: rows of palette indices, top row first, None for transparent."""
    def centre(i):
        return (i + 0.5) / size

    def inside(shape, x, y):
        return 0 <= x < size and 0 <= y < size and shape(centre(x), centre(y))

    def on_edge(shape, x, y):
        return any(not inside(shape, x + dx, y + dy)
                   for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))

    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            u, v = centre(x), centre(y)
            pixel = None
            if inside(in_carton, x, y):
                if on_edge(in_carton, x, y):
                    pixel = 1
                elif ZIPPER[0] <= u < ZIPPER[1]:
                    # Teeth on alternate rows, on a grey tape.
                    pixel = 4 if y % 2 == 0 else 5
                else:
                    pixel = 3 if v < LID_BOTTOM else 2
            if inside(in_arrow, x, y):
                pixel = 6 if on_edge(in_arrow, x, y) else 7
            row.append(pixel)
        rows.append(row)
    return rows


def row_bytes(bits, width):
    """Bytes of one bitmap row of width pixels at bits per pixel, padded to 4 bytes."""
    return (width * bits + 31) // 32 * 4


def image(size):
    """One icon image: a BITMAPINFOHEADER of twice the height, the palette, the 4-bit pixels and
    the 1-bit mask (1: transparent), both bottom row first."""
    rows = draw(size)
    pixels = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        packed = bytearray(row_bytes(4, size))
        bits = bytearray(row_bytes(1, size))
        for x, pixel in enumerate(row):
            index = 0 if pixel is None else pixel
            packed[x // 2] |= index << (4 if x % 2 == 0 else 0)
            if pixel is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        pixels += packed
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 4, 0, len(pixels) + len(mask),
                         0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", blue, green, red, 0) for red, green, blue in PALETTE)
    return header + palette + bytes(pixels) + bytes(mask)


def icon_file():
    images = [image(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = len(out) + 16 * len(images)
    for size, data in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: generate_icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as out:
        out.write(icon_file())


if __name__ == "__main__":
    main()
