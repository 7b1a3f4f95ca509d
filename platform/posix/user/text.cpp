// Text layout shared by the classes and message boxes: line breaks, word wrap and mnemonics.
#include <cstring>

#include "platform/common/utf8.h"
#include "platform/posix/user/window.h"
#include "platform/posix/user/window_system.h"

namespace win::user {

int LayOutText(const char* text, int x, int y, int width, bool centre, bool prefix, bool paint,
               frontend::Shade shade, int* widest) {
    frontend::FrontEnd* screen = Screen();
    int lines = 0;
    int most = 0;
    const char* p = text;
    for (;;) {
        char line[512];
        int length = 0;
        int underline = -1;
        int breakLength = -1; // where the line may end: before its last blank
        const char* breakAt = nullptr;
        int charLength = 0; // where the latest character starts, in line and in text
        const char* charAt = p;
        // The width of the whole characters so far, one character added at a time: widths add
        // up, and measuring the whole line again at every character made a long text cost the
        // square of its length.
        int widthSoFar = 0;
        while (*p != 0 && *p != '\n') {
            char c = *p;
            const char* next = p + 1;
            if (c == '\r') {
                p = next;
                continue;
            }
            if (prefix && c == '&') {
                if (p[1] != '&') {
                    if (p[1] != 0) underline = length;
                    p = next;
                    continue;
                }
                ++next;
            }
            if (c == ' ' && length > 0) {
                breakLength = length;
                breakAt = next;
            }
            if (!utf8::IsContinuation(static_cast<uint8_t>(c))) {
                charLength = length;
                charAt = p;
            }
            line[length++] = c;
            p = next;
            bool whole = !utf8::IsContinuation(static_cast<uint8_t>(*p));
            if (whole && width > 0 && screen != nullptr)
                widthSoFar += screen->TextWidth(line + charLength, length - charLength);
            if (length == sizeof line - 4 || (whole && width > 0 && widthSoFar > width)) {
                if (breakLength > 0) {
                    length = breakLength;
                    p = breakAt;
                } else if (charLength > 0) {
                    // One word wider than the line: break inside it, before its latest character.
                    length = charLength;
                    p = charAt;
                }
                while (*p == ' ')
                    ++p;
                break;
            }
        }
        if (underline >= length) underline = -1;
        int lineWidth = screen != nullptr ? screen->TextWidth(line, length) : length;
        if (lineWidth > most) most = lineWidth;
        if (paint && screen != nullptr) {
            int left = centre ? x + (width - lineWidth) / 2 : x;
            screen->Text(left, y + lines * Metrics().lineHeight, line, length, shade, underline);
        }
        ++lines;
        if (*p == '\n') {
            ++p;
        } else if (*p == 0) {
            break;
        }
    }
    if (widest != nullptr) *widest = most;
    return lines;
}

namespace {

int LinesOf(const char* text, int width, bool prefix) {
    return LayOutText(text, 0, 0, width, false, prefix, false, frontend::kShadeText, nullptr);
}

} // namespace

const char* FitText(const char* text, int width, int lines, bool prefix, char (&fitted)[kFitSize]) {
    if (LinesOf(text, width, prefix) <= lines) return text;
    const char* word = text;
    int wordLength = 0;
    for (const char *p = text, *start = text;; ++p) {
        if (*p != 0 && *p != ' ' && *p != '\n') continue;
        if (p - start > wordLength) {
            word = start;
            wordLength = static_cast<int>(p - start);
        }
        if (*p == 0) break;
        start = p + 1;
    }
    if (wordLength < 5 || strlen(text) + 3 >= kFitSize) return text;
    // Whether the text fits with cut bytes from the word's middle, each end keeping whole
    // characters.
    auto fits = [&](int cut) {
        const char* head = word + (wordLength - cut) / 2;
        const char* tail = head + cut;
        while (head > word && utf8::IsContinuation(static_cast<uint8_t>(*head)))
            --head;
        while (utf8::IsContinuation(static_cast<uint8_t>(*tail)))
            ++tail;
        int length = static_cast<int>(head - text);
        memcpy(fitted, text, length);
        memcpy(fitted + length, "...", 3);
        strcpy(fitted + length + 3, tail);
        return LinesOf(fitted, width, prefix) <= lines;
    };
    // The fewest bytes cut, found by halving: a layout is dear. Where even the shortest word
    // leaves the text too long, the word stays whole.
    int low = 1;
    int high = wordLength - 2;
    if (!fits(high)) return text;
    while (low < high) {
        int cut = (low + high) / 2;
        if (fits(cut)) {
            high = cut;
        } else {
            low = cut + 1;
        }
    }
    fits(high); // the last cut tried may have been one too few
    return fitted;
}

// The first single '&' decides, and "&&" pairs are stepped over: "A && &Big" gives 'b'. A '&' at
// the very end gives 0.
int MnemonicOf(const char* text) {
    for (const char* p = text; *p != 0; ++p) {
        if (*p != '&') continue;
        if (p[1] != '&') {
            int c = static_cast<uint8_t>(p[1]);
            return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
        }
        ++p;
    }
    return 0;
}

RECT DrawEdge(RECT rect, frontend::Edge edge) {
    if (frontend::FrontEnd* screen = Screen()) {
        if (Is3dLook()) {
            screen->Bevel(rect, edge);
        } else {
            screen->Outline(rect, frontend::kShadeFrame);
        }
    }
    // The inset is the same for both looks and without a front end, so what lies inside does not
    // shift.
    int16_t inset = Metrics().bevelWidth;
    rect.left = static_cast<int16_t>(rect.left + inset);
    rect.top = static_cast<int16_t>(rect.top + inset);
    rect.right = static_cast<int16_t>(rect.right - inset);
    rect.bottom = static_cast<int16_t>(rect.bottom - inset);
    return rect;
}

} // namespace win::user
