// Where the main dialog's parts should be in its window, worked out as a person with the template
// and a ruler would: the template's dialog units (230 x 114 for the dialog, each control's box)
// times the base units of the built-in font (6 x 13 pixels at 96 dpi), inside the frame and, with
// no window manager to draw one, a caption.
#pragma once

#include "desktop.h"

namespace tarvel_test {

struct Box {
    int left, top, right, bottom;
    int CentreX() const { return (left + right) / 2; }
    int CentreY() const { return (top + bottom) / 2; }
};

struct DialogLayout {
    int scale = 1;
    bool threeD = false;

    int Frame() const { return (threeD ? 2 : 1) * scale + 2 * scale; }
    int Caption() const { return 18 * scale; }
    int UnitsX(int units) const { return (units * 6 * scale + 2) / 4; }
    int UnitsY(int units) const { return (units * 13 * scale + 4) / 8; }
    int Width() const { return UnitsX(230) + 2 * Frame(); }
    int Height() const { return UnitsY(114) + 2 * Frame() + Caption(); }
    // A control's box in the window, from its template box.
    Box Control(int x, int y, int cx, int cy) const {
        int left = Frame() + UnitsX(x), top = Frame() + Caption() + UnitsY(y);
        return Box{left, top, left + UnitsX(cx), top + UnitsY(cy)};
    }
    Box Unzip() const { return Control(174, 6, 50, 14); }
    Box RunTarvel() const { return Control(174, 24, 50, 14); }
    Box Close() const { return Control(174, 42, 50, 14); }
    Box About() const { return Control(174, 60, 50, 14); }
    Box Help() const { return Control(174, 78, 50, 14); }
    Box Folder() const { return Control(6, 39, 162, 12); }
    Box Overwrite() const { return Control(6, 56, 161, 10); }
    Box StatusLine() const { return Control(0, 100, 230, 8); }
};

// How many pixels of colour lie inside box.
inline int Count(const Image& image, const Box& box, uint32_t colour) {
    int count = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            count += image.At(x, y) == colour;
    return count;
}

// True when box holds a dotted line: a row or column of at least eight black pixels each
// followed by one that is not black, as the focus mark is drawn.
inline bool HasDottedLine(const Image& image, const Box& box) {
    for (int y = box.top; y < box.bottom; ++y) {
        int run = 0;
        for (int x = box.left; x + 1 < box.right; ++x) {
            bool dot = image.At(x, y) == kBlack && image.At(x + 1, y) != kBlack;
            if (dot) {
                if (++run >= 8) return true;
                ++x;
            } else {
                run = 0;
            }
        }
    }
    return false;
}

} // namespace tarvel_test
