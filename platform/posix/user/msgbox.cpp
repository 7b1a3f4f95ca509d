// Message boxes: a dialog laid out for its text and buttons, made on the spot (icon, wrapped
// text, a row of buttons) and run modally over its owner.
#include <cstring>

#include "platform/posix/user/window.h"

namespace win::user {
namespace {

// Turns a text, a title and MB_ flags into a modal dialog and returns its result. MessageBox has
// LayOutBox work out the sizes and positions before any window exists, CreateBox builds the
// controls from that BoxLayout, and RunModal runs the box while BoxProc waits for the command that
// ends it. Button ids tie the steps together: they pick the labels, become the control ids and
// come back as the answer.
struct ButtonSet {
    uint8_t count;
    uint8_t ids[3];
};

// By the flags' MB_TYPEMASK bits.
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
        // Where escapeResult is 0, as for Yes/No, the command is swallowed here and the box stays
        // open.
        return TRUE;
    }
    // The icon and text controls carry the id -1, so finding a control is not enough: only a
    // button's id may become the result.
    HWND button = GetDlgItem(box, id);
    if (button != 0 && Find(button)->klass == kClassButton) EndDialog(box, id);
    return TRUE;
}

// Where everything of a box goes, in device units: a row of buttons under the icon and the
// text, the box centred on the screen.
struct BoxLayout {
    const ButtonSet* buttons;
    unsigned defaultIndex; // into buttons->ids
    int icon;              // 1 + the front end's icon, 0 for none
    int marginX, marginY, gap;
    int buttonWidth, buttonHeight;
    int textLeft, textTop, textWidth, textHeight;
    int clientWidth, clientHeight;
};

// Three buttons 80 wide with gaps of 12 take 3 * 80 + 2 * 12 = 264. LayOutBox reserves this width
// and CreateBox centres the row by it, so both must use the same sum.
int RowWidth(const BoxLayout& box) {
    return box.buttons->count * box.buttonWidth + (box.buttons->count - 1) * box.gap;
}

BoxLayout LayOutBox(const char* text, UINT flags) {
    const frontend::Metrics& metrics = Metrics();
    BoxLayout box;
    unsigned type = flags & MB_TYPEMASK;
    // A type past the end of the table gets the lone OK button.
    box.buttons = &kButtonSets[type < 6 ? type : 0];
    // MB_DEFBUTTON2 is 0x100, so the shift gives index 1. MB_DEFBUTTON3 on a Yes/No box gives 2,
    // which is out of range and falls back to the first button.
    box.defaultIndex = (flags & MB_DEFMASK) >> 8;
    if (box.defaultIndex >= box.buttons->count) box.defaultIndex = 0;
    unsigned iconFlags = flags & MB_ICONMASK;
    box.icon = iconFlags == MB_ICONHAND       ? 1 + frontend::kIconStop
               : iconFlags == MB_ICONQUESTION ? 1 + frontend::kIconQuestion
                                              : 0;

    box.marginX = DialogX(8);
    box.marginY = DialogY(6);
    box.gap = DialogX(6);
    box.buttonHeight = DialogY(14);
    box.buttonWidth = DialogX(40);
    frontend::FrontEnd* screen = Screen();
    // The buttons share one width, that of the widest padded label, but no less than the minimum
    // set above. CreateBox can then step along the row evenly.
    for (unsigned i = 0; i < box.buttons->count; ++i) {
        const char* label = kLabels[box.buttons->ids[i] - 1];
        int width =
            (screen != nullptr ? screen->TextWidth(label, static_cast<int>(strlen(label))) : 0) +
            DialogX(8);
        if (width > box.buttonWidth) box.buttonWidth = width;
    }
    box.textWidth = 0;
    box.textLeft = box.marginX + (box.icon != 0 ? metrics.iconSize + box.marginX : 0);
    // This call only measures: it returns the number of lines and stores their width in textWidth.
    // The text's right edge is held to 5/8 of the screen: at 640 wide with textLeft 60, lines wrap
    // at 400 - 60 = 340.
    int lines = LayOutText(text, 0, 0, metrics.screenWidth * 5 / 8 - box.textLeft, false, false,
                           false, frontend::kShadeText, &box.textWidth);
    box.textHeight = lines * metrics.lineHeight;
    int contentHeight =
        box.icon != 0 && metrics.iconSize > box.textHeight ? metrics.iconSize : box.textHeight;
    // Text shorter than the icon is centred beside it: 16 high next to an icon of 32, it starts 8
    // below the margin. Taller text starts at the margin itself.
    box.textTop = box.marginY + (contentHeight - box.textHeight) / 2;
    int rowWidth = RowWidth(box);
    box.clientWidth = box.textLeft + box.textWidth + box.marginX;
    // A short text must still leave room for the whole row of buttons.
    if (box.clientWidth < rowWidth + 2 * box.marginX) box.clientWidth = rowWidth + 2 * box.marginX;
    box.clientHeight = box.marginY + contentHeight + box.marginY + box.buttonHeight + box.marginY;
    return box;
}

// Makes the box's window and its controls from the layout; 0 when any could not be made.
HWND CreateBox(HWND owner, const char* text, const char* title, const BoxLayout& layout) {
    const frontend::Metrics& metrics = Metrics();
    HWND box = Create(kClassDialog, owner, 0, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                      (metrics.screenWidth - layout.clientWidth) / 2,
                      (metrics.screenHeight - layout.clientHeight) / 2, layout.clientWidth,
                      layout.clientHeight, title);
    if (box == 0) return 0;
    bool made = true;
    if (layout.icon != 0) {
        HWND picture =
            Create(kClassStatic, box, -1, WS_CHILD | WS_VISIBLE | SS_ICON, layout.marginX,
                   layout.marginY, metrics.iconSize, metrics.iconSize, "");
        if (picture != 0) Find(picture)->icon = static_cast<uint8_t>(layout.icon);
        made = picture != 0;
    }
    // SS_NOPREFIX makes StaticProc draw ampersands as LayOutBox measured them, with prefix
    // handling off.
    made = made && Create(kClassStatic, box, -1, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                          layout.textLeft, layout.textTop, layout.textWidth + 1, layout.textHeight,
                          text) != 0;
    int x = (layout.clientWidth - RowWidth(layout)) / 2;
    int y = layout.clientHeight - layout.marginY - layout.buttonHeight;
    for (unsigned i = 0; i < layout.buttons->count && made; ++i) {
        int id = layout.buttons->ids[i];
        DWORD kind = i == layout.defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        made = Create(kClassButton, box, id, WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, x, y,
                      layout.buttonWidth, layout.buttonHeight, kLabels[id - 1]) != 0;
        x += layout.buttonWidth + layout.gap;
    }
    // A box lacking any control is never run; the caller gets 0 instead.
    if (!made) {
        Destroy(box);
        return 0;
    }
    return box;
}

} // namespace
} // namespace win::user

namespace win {

using namespace user;

int MessageBox(HWND owner, const char* text, const char* title, UINT flags) {
    if (text == nullptr) text = "";
    if (title == nullptr) title = "Error";
    frontend::FrontEnd* screen = Screen();
    if (int answer = screen != nullptr ? screen->AnswerBox(owner, text, title, flags) : 0)
        return answer;
    BoxLayout layout = LayOutBox(text, flags);
    HWND focusBefore = GetFocus();
    HWND box = CreateBox(owner, text, title, layout);
    if (box == 0) return 0;

    Window* window = Find(box);
    window->isBox = true;
    window->dialogProc = BoxProc;
    window->defId = layout.buttons->ids[layout.defaultIndex];
    window->escapeResult = static_cast<int16_t>(GetDlgItem(box, IDCANCEL) != 0   ? IDCANCEL
                                                : (flags & MB_TYPEMASK) == MB_OK ? IDOK
                                                                                 : 0);
    window->focusBefore = focusBefore;
    window->style |= WS_VISIBLE;
    MarkInvalid(window);
    DialogFocus(GetDlgItem(box, window->defId));
    if (screen != nullptr) screen->BoxStarted(box, owner, text, title, flags);
    return RunModal(box);
}

} // namespace win
