// The EDIT class, one line: typing, Backspace, Delete, Home, End, the arrows, a caret, a limit and
// the whole-text selection that a field reached by the keyboard gets. Text is UTF-8; the caret
// only ever stands between characters.
#include <cstdlib>
#include <cstring>

#include "platform/common/utf8.h"
#include "platform/posix/user/window.h"

namespace win::user {
namespace {

bool IsContinuation(char c) {
    return utf8::IsContinuation(static_cast<uint8_t>(c));
}

int Length(const Window* window) {
    return static_cast<int>(strlen(window->text));
}

int PreviousCharacter(const Window* window, int at) {
    if (at > 0) --at;
    while (at > 0 && IsContinuation(window->text[at]))
        --at;
    return at;
}

int NextCharacter(const Window* window, int at) {
    int length = Length(window);
    if (at < length) ++at;
    while (at < length && IsContinuation(window->text[at]))
        ++at;
    return at;
}

bool HasSelection(const Window* window) {
    return window->selEnd > window->selStart;
}

void MoveCaret(Window* window, int at) {
    window->caret = static_cast<uint16_t>(at);
    window->selStart = window->selEnd = 0;
    Invalidate(window->handle);
}

// Replaces the bytes from..to with insert; false when the result would pass the limit.
bool Replace(Window* window, int from, int to, const char* insert, int count) {
    int length = Length(window);
    if (length - (to - from) + count > window->limit) return false;
    char* text = static_cast<char*>(malloc(length - (to - from) + count + 1));
    if (text == nullptr) return false;
    memcpy(text, window->text, from);
    memcpy(text + from, insert, count);
    strcpy(text + from + count, window->text + to);
    HWND handle = window->handle;
    StoreText(window, text, -1);
    free(text);
    window = Find(handle);
    MoveCaret(window, from + count);
    SendMessage(window->parent, WM_COMMAND, static_cast<WPARAM>(window->id),
                MakeLong(handle, EN_CHANGE));
    return true;
}

// Deletes the selection, or the character before (backwards) or after the caret.
void Delete(Window* window, bool backwards) {
    int from = window->caret, to = window->caret;
    if (HasSelection(window)) {
        from = window->selStart;
        to = window->selEnd;
    } else if (backwards) {
        from = PreviousCharacter(window, from);
    } else {
        to = NextCharacter(window, to);
    }
    if (to > from) Replace(window, from, to, "", 0);
}

void Type(Window* window, char c) {
    // A character beyond ASCII arrives byte by byte: it is taken whole or not at all.
    if (IsContinuation(c)) {
        if (window->skipBytes > 0) {
            --window->skipBytes;
            return;
        }
    } else {
        window->skipBytes = 0;
    }
    int from = window->caret, to = window->caret;
    if (HasSelection(window)) {
        from = window->selStart;
        to = window->selEnd;
    }
    // A byte that begins no character is taken as one of its own.
    int sequence = utf8::SequenceLength(static_cast<uint8_t>(c));
    int whole = sequence != 0 ? sequence : 1;
    if (Length(window) - (to - from) + whole > window->limit) {
        window->skipBytes = static_cast<uint8_t>(whole - 1);
        return;
    }
    Replace(window, from, to, &c, 1);
}

// Where the text starts inside the field.
RECT TextArea(HWND handle) {
    RECT rect = ScreenRect(handle);
    if (Find(handle)->style & WS_BORDER) {
        int16_t inset = static_cast<int16_t>(Metrics().bevelWidth + 1);
        rect.left = static_cast<int16_t>(rect.left + inset);
        rect.right = static_cast<int16_t>(rect.right - inset);
        rect.top = static_cast<int16_t>(rect.top + inset);
        rect.bottom = static_cast<int16_t>(rect.bottom - inset);
    }
    return rect;
}

int Width(const Window* window, int from, int to) {
    frontend::FrontEnd* screen = Screen();
    return screen != nullptr ? screen->TextWidth(window->text + from, to - from) : to - from;
}

// The first byte shown moves so that the caret is inside the field, with room for itself: where
// the caret is a whole cell (a terminal), it must not stand on the field's frame.
// Text hidden at the left comes back into view while what follows it fits, so that a field whose
// text got shorter (typed over, deleted) never shows blank room beside a cut-off start.
void ScrollToCaret(Window* window, int width) {
    if (window->caret < window->scroll) window->scroll = window->caret;
    frontend::FrontEnd* screen = Screen();
    int room = screen != nullptr ? screen->TextWidth(" ", 1) : 1;
    int length = Length(window);
    while (window->scroll > 0) {
        int previous = PreviousCharacter(window, window->scroll);
        if (Width(window, previous, length) + room > width) break;
        window->scroll = static_cast<uint16_t>(previous);
    }
    while (window->scroll < window->caret &&
           Width(window, window->scroll, window->caret) + room > width) {
        window->scroll = static_cast<uint16_t>(NextCharacter(window, window->scroll));
    }
}

// The text's clip: the text area, within the parent's client area as every control's paint is.
RECT TextClip(const Window* window, RECT area) {
    if (window->parent == 0) return area;
    RECT parent = ScreenClientRect(window->parent);
    if (area.left < parent.left) area.left = parent.left;
    if (area.top < parent.top) area.top = parent.top;
    if (area.right > parent.right) area.right = parent.right;
    if (area.bottom > parent.bottom) area.bottom = parent.bottom;
    return area;
}

void Paint(Window* window) {
    RECT rect = BeginPaint(window->handle);
    frontend::FrontEnd* screen = Screen();
    if (screen == nullptr) return;
    screen->Fill(rect, frontend::kShadeWindow);
    if (window->style & WS_BORDER) DrawEdge(rect, frontend::kEdgeSunken);
    RECT area = TextArea(window->handle);
    ScrollToCaret(window, area.right - area.left);
    // Text that runs on past the field's width stays inside its frame.
    screen->Clip(TextClip(window, area));
    int top = (area.top + area.bottom - Metrics().lineHeight) / 2;
    bool enabled = !(window->style & WS_DISABLED);
    bool selected = HasSelection(window) && GetFocus() == window->handle;
    int length = Length(window);
    // Three runs: before the selection, the selection, after it.
    int bounds[4] = {window->scroll, window->scroll, window->scroll, length};
    if (selected) {
        bounds[1] = window->selStart > window->scroll ? window->selStart : window->scroll;
        bounds[2] = window->selEnd > bounds[1] ? window->selEnd : bounds[1];
    }
    int x = area.left;
    for (int run = 0; run < 3; ++run) {
        int count = bounds[run + 1] - bounds[run];
        if (count <= 0) continue;
        const char* text = window->text + bounds[run];
        int width = screen->TextWidth(text, count);
        frontend::Shade shade = !enabled ? frontend::kShadeGrayText : frontend::kShadeText;
        if (run == 1) {
            screen->Fill(RECT{static_cast<int16_t>(x), static_cast<int16_t>(top),
                              static_cast<int16_t>(x + width),
                              static_cast<int16_t>(top + Metrics().lineHeight)},
                         frontend::kShadeSelection);
            shade = frontend::kShadeSelectionText;
        }
        screen->Text(x, top, text, count, shade, -1);
        x += width;
    }
}

// The caret's byte for a click at x inside the field: the nearest boundary between characters.
int CaretAt(Window* window, int x) {
    int at = window->scroll;
    int length = Length(window);
    while (at < length) {
        int next = NextCharacter(window, at);
        int before = Width(window, window->scroll, at), after = Width(window, window->scroll, next);
        if (x < (before + after + 1) / 2) break;
        at = next;
    }
    return at;
}

} // namespace

void PlaceCaret() {
    frontend::FrontEnd* screen = Screen();
    HWND focus = GetFocus();
    Window* window = Find(focus);
    if (window == nullptr || window->klass != kClassEdit || !IsVisibleOnScreen(focus)) {
        screen->Caret(0, 0, 0);
        return;
    }
    RECT area = TextArea(focus);
    int height = Metrics().lineHeight;
    screen->Caret(area.left + Width(window, window->scroll, window->caret),
                  (area.top + area.bottom - height) / 2, height);
}

LRESULT EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = Find(edit);
    int length = Length(window);
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case EM_LIMITTEXT:
        window->limit = wParam != 0 ? wParam : 0xFFFF;
        return 0;
    case EM_GETSEL:
        return HasSelection(window) ? MakeLong(window->selStart, window->selEnd)
                                    : MakeLong(window->caret, window->caret);
    case EM_SETSEL: {
        // The low word starts the selection, the high word ends it (0xFFFF: the end).
        int from = LowWord(lParam), to = HighWord(lParam);
        if (to == 0xFFFF || to > length) to = length;
        if (from > to) from = to;
        window->selStart = static_cast<uint16_t>(from);
        window->selEnd = window->caret = static_cast<uint16_t>(to);
        Invalidate(edit);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(edit);
        window = Find(edit);
        RECT area = TextArea(edit);
        RECT rect = ScreenRect(edit);
        MoveCaret(window,
                  CaretAt(window, static_cast<int16_t>(LowWord(lParam)) - (area.left - rect.left)));
        return 0;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_LEFT:
            MoveCaret(window, HasSelection(window) ? window->selStart
                                                   : PreviousCharacter(window, window->caret));
            break;
        case VK_RIGHT:
            MoveCaret(window,
                      HasSelection(window) ? window->selEnd : NextCharacter(window, window->caret));
            break;
        case VK_HOME:
            MoveCaret(window, 0);
            break;
        case VK_END:
            MoveCaret(window, length);
            break;
        case VK_DELETE:
            Delete(window, false);
            break;
        }
        return 0;
    case WM_CHAR:
        if (wParam == VK_BACK) {
            Delete(window, true);
        } else if (wParam >= 0x20 && wParam != 0x7F) {
            Type(window, static_cast<char>(wParam));
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Invalidate(edit);
        return 0;
    case WM_PAINT:
        Paint(window);
        return 0;
    }
    return DefWindowProc(edit, message, wParam, lParam);
}

} // namespace win::user
