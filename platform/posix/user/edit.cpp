// The EDIT class, one line: typing, Backspace, Delete, Home, End, the arrows, a caret and a limit;
// selection with Shift and the keys that move the caret, Ctrl+A, a drag and a double click (a
// word); the clipboard through the front end (Ctrl+C, Ctrl+X, Ctrl+V and Ctrl+Insert,
// Shift+Delete, Shift+Insert). Text is UTF-8; the caret only ever stands between characters, at
// one end of the selection.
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

// The selection's end that stays where it is while the caret moves its other end.
int Anchor(const Window* window) {
    if (!HasSelection(window)) return window->caret;
    return window->caret == window->selStart ? window->selEnd : window->selStart;
}

// Selects from anchor to at, the caret at at. Deliberate difference from Windows: what is
// selected is offered as X11's primary selection, as X programs do.
void Select(Window* window, int anchor, int at) {
    window->caret = static_cast<uint16_t>(at);
    window->selStart = static_cast<uint16_t>(anchor < at ? anchor : at);
    window->selEnd = static_cast<uint16_t>(anchor < at ? at : anchor);
    Invalidate(window->handle);
    if (HasSelection(window) && Screen() != nullptr) {
        Screen()->OfferText(window->text + window->selStart, window->selEnd - window->selStart,
                            true);
    }
}

// Moves the caret to at; with extend (Shift held), the selection goes along.
void MoveOrExtend(Window* window, int at, bool extend) {
    if (extend) {
        Select(window, Anchor(window), at);
    } else {
        MoveCaret(window, at);
    }
}

// The word around at (a double click): the characters up to a blank or a separator on each side.
void SelectWord(Window* window, int at) {
    auto inWord = [&](int i) { return window->text[i] != ' ' && window->text[i] != '/'; };
    int from = at, to = at, length = Length(window);
    while (from > 0 && inWord(from - 1))
        --from;
    while (to < length && inWord(to))
        ++to;
    Select(window, from, to);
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

void Copy(Window* window) {
    if (HasSelection(window) && Screen() != nullptr) {
        Screen()->OfferText(window->text + window->selStart, window->selEnd - window->selStart,
                            false);
    }
}

// The clipboard's text, or with primary the selection's, in place of the selection. Control
// characters (a line feed at the end of a copied line) are dropped, and what passes the limit.
void Paste(Window* window, bool primary) {
    char text[1024];
    int length = Screen() != nullptr ? Screen()->TakeText(text, sizeof text, primary) : 0;
    int kept = 0;
    for (int i = 0; i < length; ++i) {
        auto c = static_cast<uint8_t>(text[i]);
        if (c >= 0x20 && c != 0x7F) text[kept++] = text[i];
    }
    int from = HasSelection(window) ? window->selStart : window->caret;
    int to = HasSelection(window) ? window->selEnd : window->caret;
    int room = window->limit - (Length(window) - (to - from));
    if (kept > room) kept = room > 0 ? room : 0;
    while (kept > 0 && IsContinuation(text[kept])) // whole characters only
        --kept;
    if (kept > 0) Replace(window, from, to, text, kept);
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

// The caret's byte for a click at x inside the field: the nearest boundary between characters;
// left of the field, the character before the first shown, so that a drag scrolls.
int CaretAt(Window* window, int x) {
    if (x < 0) return PreviousCharacter(window, window->scroll);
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
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MOUSEMOVE: {
        if (message == WM_MOUSEMOVE && (GetCapture() != edit || !(wParam & MK_LBUTTON))) return 0;
        if (message != WM_MOUSEMOVE) SetFocus(edit);
        window = Find(edit);
        RECT area = TextArea(edit);
        RECT rect = ScreenRect(edit);
        int at = CaretAt(window, static_cast<int16_t>(LowWord(lParam)) - (area.left - rect.left));
        if (message == WM_LBUTTONDBLCLK) {
            SelectWord(window, at);
        } else if (message == WM_MBUTTONDOWN) {
            // Deliberate difference from Windows: the middle button pastes the primary
            // selection where it is clicked, as in X programs.
            MoveCaret(window, at);
            Paste(window, true);
        } else {
            // A press starts a selection that the drag carries; with Shift it extends the one
            // there is.
            MoveOrExtend(window, at, message == WM_MOUSEMOVE || (wParam & MK_SHIFT));
            SetCapture(edit);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (GetCapture() == edit) ReleaseCapture();
        return 0;
    case WM_KEYDOWN: {
        bool shift = GetKeyState(VK_SHIFT) < 0;
        bool selected = HasSelection(window) && !shift;
        switch (wParam) {
        case VK_LEFT:
            MoveOrExtend(window,
                         selected ? window->selStart : PreviousCharacter(window, window->caret),
                         shift);
            break;
        case VK_RIGHT:
            MoveOrExtend(window, selected ? window->selEnd : NextCharacter(window, window->caret),
                         shift);
            break;
        case VK_HOME:
            MoveOrExtend(window, 0, shift);
            break;
        case VK_END:
            MoveOrExtend(window, length, shift);
            break;
        case VK_DELETE:
            if (shift) Copy(window);
            Delete(window, false);
            break;
        case VK_INSERT:
            if (shift) {
                Paste(window, false);
            } else if (GetKeyState(VK_CONTROL) < 0) {
                Copy(window);
            }
            break;
        }
        return 0;
    }
    case WM_CHAR:
        switch (wParam) {
        case VK_BACK:
            Delete(window, true);
            break;
        case 'A' & 0x1F:
            Select(window, 0, length);
            break;
        case 'C' & 0x1F:
            Copy(window);
            break;
        case 'X' & 0x1F:
            Copy(window);
            if (HasSelection(window)) Delete(window, false);
            break;
        case 'V' & 0x1F:
            Paste(window, false);
            break;
        default:
            if (wParam >= 0x20 && wParam != 0x7F) Type(window, static_cast<char>(wParam));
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
