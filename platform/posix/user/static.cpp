// The STATIC class: left-aligned text with word wrap, centred text, and message-box icons.
#include "platform/posix/user/window.h"

namespace win::user {

LRESULT StaticProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = Find(control);
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_PAINT: {
        RECT rect = BeginPaint(control);
        frontend::FrontEnd* screen = Screen();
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
        // As many lines as the control holds: a name too long for them is shortened.
        int width = rect.right - rect.left;
        bool prefix = !(window->style & SS_NOPREFIX);
        int lines = (rect.bottom - rect.top) / Metrics().lineHeight;
        char fitted[kFitSize];
        LayOutText(FitText(window->text, width, lines > 1 ? lines : 1, prefix, fitted), rect.left,
                   rect.top, width, type == SS_CENTER, prefix, true,
                   window->style & WS_DISABLED ? frontend::kShadeGrayText : frontend::kShadeText,
                   nullptr);
        return 0;
    }
    }
    return DefWindowProc(control, message, wParam, lParam);
}

} // namespace win::user
