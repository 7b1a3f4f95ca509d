// The BUTTON class: push buttons, default push buttons and automatic check boxes.
#include "platform/posix/user/window.h"

namespace win::user {
namespace {

// Both kinds look and answer as check boxes, but ClickButton toggles only BS_AUTOCHECKBOX; for
// BS_CHECKBOX the mark changes only through BM_SETCHECK.
bool IsCheckBox(const Window* window) {
    DWORD type = window->style & BS_TYPEMASK;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

// Repaints only on a change, so the mouse moves and repeated key-downs that call this during a
// press cost nothing.
void SetPressed(Window* window, bool pressed) {
    if (window->pressed == pressed) return;
    window->pressed = pressed;
    Invalidate(window->handle);
}

void Paint(Window* window) {
    RECT rect = BeginPaint(window->handle);
    frontend::FrontEnd* screen = Screen();
    if (screen == nullptr) return;
    const frontend::Metrics& metrics = Metrics();
    bool enabled = !(window->style & WS_DISABLED);
    bool focused = GetFocus() == window->handle;
    frontend::Shade shade = enabled ? frontend::kShadeText : frontend::kShadeGrayText;
    screen->Fill(rect, frontend::kShadeFace);
    // Centres one line of text: from top 10 to bottom 30 with a line height of 16, it starts at
    // 12.
    int lineTop = (rect.top + rect.bottom - metrics.lineHeight) / 2;
    if (IsCheckBox(window)) {
        int top = (rect.top + rect.bottom - metrics.checkSize) / 2;
        RECT box{rect.left, static_cast<int16_t>(top),
                 static_cast<int16_t>(rect.left + metrics.checkSize),
                 static_cast<int16_t>(top + metrics.checkSize)};
        screen->CheckMark(box, window->checked, enabled);
        // The gap is half the box, rounded up, so that a box one cell wide still leaves one cell
        // before its label.
        int left = box.right + (metrics.checkSize + 1) / 2;
        int width = 0;
        LayOutText(window->text, left, lineTop, 0, false, true, true, shade, &width);
        if (focused && window->text[0] != 0) {
            screen->FocusMark(RECT{static_cast<int16_t>(left - 1), static_cast<int16_t>(lineTop),
                                   static_cast<int16_t>(left + width + 1),
                                   static_cast<int16_t>(lineTop + metrics.lineHeight)});
        }
        return;
    }
    // The default button wears an extra outline.
    if ((window->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        screen->Outline(rect, frontend::kShadeFrame);
        int16_t inset = metrics.bevelWidth;
        rect = RECT{static_cast<int16_t>(rect.left + inset), static_cast<int16_t>(rect.top + inset),
                    static_cast<int16_t>(rect.right - inset),
                    static_cast<int16_t>(rect.bottom - inset)};
    }
    RECT inside = DrawEdge(rect, window->pressed ? frontend::kEdgePressed : frontend::kEdgeRaised);
    LayOutText(window->text, inside.left, lineTop, inside.right - inside.left, true, true, true,
               shade, nullptr);
    if (focused) screen->FocusMark(inside);
}

} // namespace

// Also called by the dialog's mnemonics. The check mark changes before the parent hears of the
// click, so a BM_GETCHECK from its WM_COMMAND handler gets the new state.
void ClickButton(HWND button) {
    Window* window = Find(button);
    if (window == nullptr) return;
    if ((window->style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
        window->checked = !window->checked;
        Invalidate(button);
    }
    SendMessage(window->parent, WM_COMMAND, static_cast<WPARAM>(window->id),
                MakeLong(button, BN_CLICKED));
}

LRESULT ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = Find(button);
    switch (message) {
    case WM_GETDLGCODE:
        if (IsCheckBox(window)) return DLGC_BUTTON;
        // The dialog keyboard lets Enter press a focused button that reports either push button
        // flag; a check box reports neither, so Enter goes to the default button.
        return (window->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON
                   ? DLGC_BUTTON | DLGC_DEFPUSHBUTTON
                   : DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BM_GETCHECK:
        return window->checked ? 1 : 0;
    case BM_SETCHECK:
        window->checked = wParam != 0;
        Invalidate(button);
        return 0;
    case BM_GETSTATE:
        // Bit 0 is the check mark and bit 2 the press: a checked box held down gives 5.
        return (window->checked ? 1 : 0) | (window->pressed ? 4 : 0);
    case BM_SETSTATE:
        SetPressed(window, wParam != 0);
        return 0;
    case BM_SETSTYLE:
        window->style = (window->style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK);
        if (lParam != 0) Invalidate(button);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // a quick second click presses the button again
        SetFocus(button);
        SetCapture(button);
        // Marks a press as the mouse's, which keeps the space bar's key messages from pressing or
        // ending it.
        window->tracking = true;
        SetPressed(window, true);
        return 0;
    case WM_MOUSEMOVE:
        if (window->tracking) {
            // While the mouse is captured it may be left of or above the button, so the words are
            // signed: 0xFFFB is -5, not 65531.
            int x = static_cast<int16_t>(LowWord(lParam)),
                y = static_cast<int16_t>(HighWord(lParam));
            SetPressed(window, x >= 0 && y >= 0 && x < window->rect.right - window->rect.left &&
                                   y < window->rect.bottom - window->rect.top);
        }
        return 0;
    case WM_LBUTTONUP:
        if (!window->tracking) return 0;
        window->tracking = false;
        ReleaseCapture();
        // Dragging off the button has already cleared pressed, so letting go there clicks nothing.
        // The click comes last because the parent's handler may destroy the window, after which
        // this pointer must not be used.
        if (window->pressed) {
            SetPressed(window, false);
            ClickButton(button);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && !window->tracking) SetPressed(window, true);
        return 0;
    case WM_KEYUP:
        // Only a press that began here counts: a release alone does nothing.
        if (wParam == VK_SPACE && window->pressed && !window->tracking) {
            SetPressed(window, false);
            ClickButton(button);
        }
        return 0;
    case WM_KILLFOCUS:
        // Losing the focus drops a press without a click, whether mouse or space bar began it.
        if (window->tracking) {
            window->tracking = false;
            ReleaseCapture();
        }
        SetPressed(window, false);
        // SetPressed repaints only if the button was down, but the focus mark has to go in either
        // case.
        Invalidate(button);
        return 0;
    case WM_SETFOCUS:
        Invalidate(button);
        return 0;
    case WM_PAINT:
        Paint(window);
        return 0;
    }
    return DefWindowProc(button, message, wParam, lParam);
}

} // namespace win::user
