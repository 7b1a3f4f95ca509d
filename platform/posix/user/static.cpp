// The STATIC class: left-aligned text with word wrap, centred text, and message-box icons.
#include "platform/posix/user/window.h"

namespace win::user {

// Paints a static control, filling its rectangle with the face shade and then drawing either an
// icon or wrapped text, and reports itself as DLGC_STATIC. Other messages go to DefWindowProc.
LRESULT StaticProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = Find(control);
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_PAINT: {
        RECT rect = BeginPaint(control);
        frontend::FrontEnd* screen = Screen();
        // BeginPaint has already cleared the invalid flag, so leaving early does not make the same
        // paint come back.
        if (screen == nullptr) return 0;
        screen->Fill(rect, frontend::kShadeFace);
        DWORD type = window->style & SS_TYPEMASK;
        if (type == SS_ICON) {
            if (window->icon != 0) {
                screen->DrawIcon(rect.left, rect.top,
                                 static_cast<frontend::Icon>(window->icon - 1));
            }
            return 0;
        }
        LayOutText(window->text, rect.left, rect.top, rect.right - rect.left, type == SS_CENTER,
                   !(window->style & SS_NOPREFIX), true,
                   window->style & WS_DISABLED ? frontend::kShadeGrayText : frontend::kShadeText,
                   nullptr);
        return 0;
    }
    }
    return DefWindowProc(control, message, wParam, lParam);
}

} // namespace win::user
