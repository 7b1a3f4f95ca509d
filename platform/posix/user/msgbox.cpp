// Message boxes: a dialog made on the spot (icon, wrapped text, a row of buttons) and run modally
// over its owner.
#include <cstring>

#include "platform/posix/user/window.h"

namespace win::user {
namespace {

struct ButtonSet {
    uint8_t count;
    uint8_t ids[3];
};

// By the low four bits of the flags.
constexpr ButtonSet kButtonSets[] = {
    {1, {IDOK}},                       // MB_OK
    {2, {IDOK, IDCANCEL}},             // MB_OKCANCEL
    {3, {IDABORT, IDRETRY, IDIGNORE}}, // MB_ABORTRETRYIGNORE
    {3, {IDYES, IDNO, IDCANCEL}},      // MB_YESNOCANCEL
    {2, {IDYES, IDNO}},                // MB_YESNO
    {2, {IDRETRY, IDCANCEL}},          // MB_RETRYCANCEL
};

// By id, 1 to 7.
constexpr char kLabels[][8] = {"OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&Yes", "&No"};

BOOL BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND) return FALSE;
    Window* window = Find(box);
    int id = wParam;
    if (id == IDCANCEL && GetDlgItem(box, IDCANCEL) == 0) {
        // Escape and Close answer only where there is a Cancel button or a lone OK.
        if (window->escapeResult != 0) EndDialog(box, window->escapeResult);
        return TRUE;
    }
    HWND button = GetDlgItem(box, id);
    if (button != 0 && Find(button)->klass == kClassButton) EndDialog(box, id);
    return TRUE;
}

} // namespace
} // namespace win::user

namespace win {

using namespace user;

int MessageBox(HWND owner, const char* text, const char* title, UINT flags) {
    if (text == nullptr) text = "";
    if (title == nullptr) title = "Error";
    const frontend::Metrics& metrics = Metrics();
    unsigned type = flags & MB_TYPEMASK;
    const ButtonSet& buttons = kButtonSets[type < 6 ? type : 0];
    unsigned defaultIndex = (flags & MB_DEFMASK) >> 8;
    if (defaultIndex >= buttons.count) defaultIndex = 0;
    unsigned iconFlags = flags & MB_ICONMASK;
    int icon = iconFlags == MB_ICONHAND       ? 1 + frontend::kIconStop
               : iconFlags == MB_ICONQUESTION ? 1 + frontend::kIconQuestion
                                              : 0;

    // Layout, in device units.
    int marginX = DialogX(8), marginY = DialogY(6), gap = DialogX(6);
    int buttonHeight = DialogY(14);
    int buttonWidth = DialogX(40);
    frontend::FrontEnd* screen = Screen();
    for (unsigned i = 0; i < buttons.count; ++i) {
        const char* label = kLabels[buttons.ids[i] - 1];
        int width =
            (screen != nullptr ? screen->TextWidth(label, static_cast<int>(strlen(label))) : 0) +
            DialogX(8);
        if (width > buttonWidth) buttonWidth = width;
    }
    int textWidth = 0;
    int textLeft = marginX + (icon != 0 ? metrics.iconSize + marginX : 0);
    int lines = LayOutText(text, 0, 0, metrics.screenWidth * 5 / 8 - textLeft, false, false, false,
                           frontend::kShadeText, &textWidth);
    int textHeight = lines * metrics.lineHeight;
    int contentHeight = icon != 0 && metrics.iconSize > textHeight ? metrics.iconSize : textHeight;
    int rowWidth = buttons.count * buttonWidth + (buttons.count - 1) * gap;
    int clientWidth = textLeft + textWidth + marginX;
    if (clientWidth < rowWidth + 2 * marginX) clientWidth = rowWidth + 2 * marginX;
    int clientHeight = marginY + contentHeight + marginY + buttonHeight + marginY;

    HWND focusBefore = GetFocus();
    HWND box = Create(kClassDialog, owner, 0, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                      (metrics.screenWidth - clientWidth) / 2,
                      (metrics.screenHeight - clientHeight) / 2, clientWidth, clientHeight, title);
    if (box == 0) return 0;

    bool made = true;
    if (icon != 0) {
        HWND picture = Create(kClassStatic, box, -1, WS_CHILD | WS_VISIBLE | SS_ICON, marginX,
                              marginY, metrics.iconSize, metrics.iconSize, "");
        if (picture != 0) Find(picture)->icon = static_cast<uint8_t>(icon);
        made = picture != 0;
    }
    int textTop = marginY + (contentHeight - textHeight) / 2;
    made = made && Create(kClassStatic, box, -1, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                          textLeft, textTop, textWidth + 1, textHeight, text) != 0;
    int x = (clientWidth - rowWidth) / 2;
    int y = clientHeight - marginY - buttonHeight;
    HWND defaultButton = 0;
    for (unsigned i = 0; i < buttons.count && made; ++i) {
        bool isDefault = i == defaultIndex;
        HWND button = Create(kClassButton, box, buttons.ids[i],
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                                 (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                             x, y, buttonWidth, buttonHeight, kLabels[buttons.ids[i] - 1]);
        if (isDefault) defaultButton = button;
        made = button != 0;
        x += buttonWidth + gap;
    }
    if (!made) {
        Destroy(box);
        return 0;
    }

    Window* window = Find(box);
    window->isBox = true;
    window->dialogProc = BoxProc;
    window->defId = buttons.ids[defaultIndex];
    window->escapeResult = static_cast<int16_t>(GetDlgItem(box, IDCANCEL) != 0 ? IDCANCEL
                                                : type == MB_OK                ? IDOK
                                                                               : 0);
    window->focusBefore = focusBefore;
    window->style |= WS_VISIBLE;
    DialogFocus(defaultButton);
    if (screen != nullptr) screen->BoxStarted(box, owner, text, title, flags);
    int result = RunModal(box);
    if (screen != nullptr) screen->BoxEnded(box, result);
    return result;
}

} // namespace win
