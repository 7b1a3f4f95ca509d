// A top-level window's picture, kept in the program: one byte of ink a pixel, drawn by the
// primitives below and sent to the server when a frame is complete (and again on Expose).
//
// Coordinates are the picture's own pixels. Every primitive draws only inside the clip and adds
// what it touched to the dirty rectangle. Sizes that the primitives choose themselves (line
// widths, dots, icons) grow with scale, the front end's pixels per 96-dpi pixel.
#pragma once

#include <cstdint>

#include "platform/frontend/frontend.h"

namespace win::frontend::x11 {

// The inks: the shades of the interface first, in their order, then the icons' own colours.
enum Ink : uint8_t {
    kInkRed = kShadeFrame + 1,
    kInkBlue,
    kInkCount,
};

struct Box {
    int left, top, right, bottom; // right and bottom excluded
    bool Empty() const { return right <= left || bottom <= top; }
};

Box Intersect(const Box& a, const Box& b);
Box Unite(const Box& a, const Box& b); // an empty box adds nothing

struct Canvas {
    uint8_t* pixels; // width * height inks, row by row
    int width, height;
    int scale;
    Box clip;
    Box dirty;
};

// Makes a picture filled with ink; false without memory.
bool MakeCanvas(Canvas* canvas, int width, int height, int scale, uint8_t ink);
void FreeCanvas(Canvas* canvas);

void FillBox(Canvas* canvas, Box box, uint8_t ink);
// A ring of width thickness inside box, its top and left edges in one ink and its bottom and
// right edges in another.
void Ring(Canvas* canvas, const Box& box, int thickness, uint8_t topLeft, uint8_t bottomRight);
// A 3D edge: two rings of scale pixels each.
void DrawBevel(Canvas* canvas, const Box& box, Edge edge);
// A dotted rectangle just inside box.
void DrawFocusMark(Canvas* canvas, const Box& box);
// A check box: its square, white inside, with a cross when checked; sunken in the 3D look.
void DrawCheckBox(Canvas* canvas, const Box& box, bool checked, bool enabled, bool threeD);
// The message-box icons, size * size pixels with their top left at (x, y).
void DrawIconAt(Canvas* canvas, int x, int y, int size, Icon icon);

} // namespace win::frontend::x11
