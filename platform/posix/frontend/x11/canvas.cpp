// The picture of a window and the primitives that draw into it.
#include "platform/posix/frontend/x11/canvas.h"

#include <cstdlib>
#include <cstring>

#include "platform/posix/frontend/x11/glyphs.h"

namespace win::frontend::x11 {

// Boxes that do not overlap give a result with right <= left or bottom <= top, not a zeroed box,
// so callers test Empty() before using it, as FillBox does.
Box Intersect(const Box& a, const Box& b) {
    return Box{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
               a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

Box Unite(const Box& a, const Box& b) {
    // An empty box still has coordinates, which would stretch the union: {0,0,0,0} with
    // {50,50,60,60} would give {0,0,60,60} instead of the second box alone.
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return Box{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
               a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// On failure the canvas stays zeroed, so FreeCanvas may still be called on it. On success the
// whole picture starts out dirty.
bool MakeCanvas(Canvas* canvas, int width, int height, int scale, uint8_t ink) {
    *canvas = Canvas{};
    canvas->pixels = static_cast<uint8_t*>(malloc(static_cast<size_t>(width) * height));
    if (canvas->pixels == nullptr) return false;
    memset(canvas->pixels, ink, static_cast<size_t>(width) * height);
    canvas->width = width;
    canvas->height = height;
    canvas->scale = scale;
    canvas->clip = canvas->dirty = Box{0, 0, width, height};
    return true;
}

// Zeroing the struct makes a second call harmless and leaves an empty clip, with which FillBox
// writes nothing.
void FreeCanvas(Canvas* canvas) {
    free(canvas->pixels);
    *canvas = Canvas{};
}

// The other primitives here reach the pixels through this function, which does the clipping and
// dirty tracking for them. The row addresses are not checked again, so the clip must stay within
// the picture.
void FillBox(Canvas* canvas, Box box, uint8_t ink) {
    box = Intersect(box, canvas->clip);
    if (box.Empty()) return;
    canvas->dirty = Unite(canvas->dirty, box);
    for (int y = box.top; y < box.bottom; ++y)
        memset(canvas->pixels + y * canvas->width + box.left, ink, box.right - box.left);
}

// The bottom and right strips start t further in, so the top right and bottom left corners keep
// the topLeft ink. In a 10 by 10 box with t = 1, (9, 0) and (0, 9) are topLeft and (9, 9) is
// bottomRight.
void Ring(Canvas* canvas, const Box& box, int thickness, uint8_t topLeft, uint8_t bottomRight) {
    int t = thickness;
    FillBox(canvas, Box{box.left, box.top, box.right, box.top + t}, topLeft);
    FillBox(canvas, Box{box.left, box.top, box.left + t, box.bottom}, topLeft);
    FillBox(canvas, Box{box.left + t, box.bottom - t, box.right, box.bottom}, bottomRight);
    FillBox(canvas, Box{box.right - t, box.top + t, box.right, box.bottom}, bottomRight);
}

void DrawBevel(Canvas* canvas, const Box& box, Edge edge) {
    // The edges of the Windows 3D look: a raised one lit from the top left, a sunken one dark
    // there, a pressed button dark all round.
    static constexpr uint8_t kInks[3][4] = {
        {kShadeLight, kShadeFrame, kShadeFace, kShadeShadow},   // raised
        {kShadeShadow, kShadeLight, kShadeFrame, kShadeFace},   // sunken
        {kShadeFrame, kShadeFrame, kShadeShadow, kShadeShadow}, // pressed
    };
    // The edge is used directly as a row index, so the rows of kInks must follow the order of
    // Edge. Each row holds the outer ring's two inks, then the inner ring's.
    const uint8_t* inks = kInks[edge];
    int s = canvas->scale;
    Ring(canvas, box, s, inks[0], inks[1]);
    Ring(canvas, Box{box.left + s, box.top + s, box.right - s, box.bottom - s}, s, inks[2],
         inks[3]);
}

void DrawFocusMark(Canvas* canvas, const Box& box) {
    int s = canvas->scale;
    // A step of two dot widths leaves gaps as wide as the dots: at scale 2, dots two pixels wide
    // start at offsets 0, 4, 8 and so on.
    for (int x = box.left; x < box.right; x += 2 * s) {
        FillBox(canvas, Box{x, box.top, x + s, box.top + s}, kShadeText);
        FillBox(canvas, Box{x, box.bottom - s, x + s, box.bottom}, kShadeText);
    }
    for (int y = box.top; y < box.bottom; y += 2 * s) {
        FillBox(canvas, Box{box.left, y, box.left + s, y + s}, kShadeText);
        FillBox(canvas, Box{box.right - s, y, box.right, y + s}, kShadeText);
    }
}

void DrawCheckBox(Canvas* canvas, const Box& box, bool checked, bool enabled, bool threeD) {
    int s = canvas->scale;
    // This must match the edge drawn below: a bevel is two rings of s pixels, the flat frame one.
    // The cross is placed inside it.
    int edge = threeD ? 2 * s : s;
    FillBox(canvas, box, enabled ? kShadeWindow : kShadeFace);
    if (threeD) {
        DrawBevel(canvas, box, kEdgeSunken);
    } else {
        Ring(canvas, box, s, kShadeFrame, kShadeFrame);
    }
    if (!checked) return;
    // The cross: two diagonals from corner to corner of the inside, a gap of one pixel left.
    int left = box.left + edge + s, top = box.top + edge + s;
    // Only the width is measured, so the box is taken to be square. A 13-pixel sunken box at scale
    // 1 has left at offset 3 and size 13 - 2 - 1 - 3 = 7.
    int size = box.right - edge - s - left;
    uint8_t ink = enabled ? kShadeText : kShadeGrayText;
    // The step is one pixel, not one scale unit, which keeps the strokes smooth when enlarged. The
    // squares overhang the inside by s - 1 pixels at most, which the gap of s absorbs.
    for (int i = 0; i < size; ++i) {
        FillBox(canvas, Box{left + i, top + i, left + i + s, top + i + s}, ink);
        FillBox(canvas, Box{left + size - s - i, top + i, left + size - i, top + i + s}, ink);
    }
}

namespace {

// A disc of radius pixels about (x, y), row by row.
void Disc(Canvas* canvas, int x, int y, int radius, uint8_t ink) {
    for (int dy = -radius; dy < radius; ++dy) {
        int half = 0;
        // Distances are taken from the middle of the row, dy + 1/2, whose square is (2 * dy + 1)²
        // / 4. With radius 5, the row dy = -5 has limit 25 - 20 = 5, so half is 2 and four pixels
        // are filled; dy = 0 fills ten.
        int limit = radius * radius - (2 * dy + 1) * (2 * dy + 1) / 4;
        while ((half + 1) * (half + 1) <= limit)
            ++half;
        FillBox(canvas, Box{x - half, y + dy, x + half, y + dy + 1}, ink);
    }
}

} // namespace

void DrawIconAt(Canvas* canvas, int x, int y, int size, Icon icon) {
    // A disc with a dark rim: red with a white cross for the stop icon, white with a blue
    // question mark for the question.
    int s = canvas->scale;
    int radius = size / 2 - s;
    int centreX = x + size / 2, centreY = y + size / 2;
    bool stop = icon == kIconStop;
    Disc(canvas, centreX, centreY, radius, kShadeFrame);
    // The smaller disc covers all but a rim s pixels wide of the dark one, so it must be drawn
    // second.
    Disc(canvas, centreX, centreY, radius - s, stop ? uint8_t{kInkRed} : uint8_t{kShadeLight});
    if (stop) {
        for (int i = -radius / 2; i < radius / 2; ++i) {
            FillBox(canvas, Box{centreX + i - s, centreY + i - s, centreX + i + s, centreY + i + s},
                    kShadeLight);
            FillBox(canvas, Box{centreX - i - s, centreY + i - s, centreX - i + s, centreY + i + s},
                    kShadeLight);
        }
        return;
    }
    int magnify = size >= 32 * s ? 2 : 1;
    // The measured width is in unscaled font pixels, so it is multiplied by both factors before
    // centring.
    int width = MeasureText("?", 1) * s * magnify;
    DrawText(canvas, centreX - width / 2 + s * magnify / 2,
             centreY - GlyphLineHeight() * s * magnify / 2, "?", 1, kInkBlue, -1, magnify);
}

} // namespace win::frontend::x11
