// The dialog manager: dialogs from templates, the modal loop, the dialog keyboard and the default
// window procedures.
#include <cstring>

#include "platform/common/dialog_template.h"
#include "platform/kernel.h"
#include "platform/posix/user/window.h"
#include "platform/posix/user/window_system.h"
#include "platform/user.h"

namespace win::user {
namespace {

constexpr WORD DC_HASDEFID = 0x534B;

bool IsPushButton(HWND handle) {
    Window* window = Find(handle);
    if (window == nullptr || window->klass != kClassButton) return false;
    DWORD type = window->style & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool IsControlOf(HWND dialog, HWND window) {
    Window* control = Find(window);
    return window == dialog || (control != nullptr && control->parent == dialog);
}

// A control's own state decides: the dialog may not be shown yet when its focus is first set.
bool TakesFocus(HWND control) {
    DWORD style = Find(control)->style;
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The next (or previous) control of the dialog after from, wrapping, that takes the focus, has
// all of the style bits wanted and, when mnemonic is not 0, marks that letter in its text; 0 when
// there is none.
HWND Search(HWND dialog, HWND from, bool backwards, DWORD wanted, int mnemonic, bool skipStatic) {
    HWND controls[64];
    int count = 0;
    int at = -1;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != 0 && count < 64;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (child == from) at = count;
        controls[count++] = child;
    }
    for (int step = 1; step <= count; ++step) {
        int index = at < 0 ? (backwards ? count - step : step - 1)
                           : (at + (backwards ? count - step : step)) % count;
        Window* control = Find(controls[index]);
        if (!TakesFocus(control->handle) || (control->style & wanted) != wanted) continue;
        if (skipStatic && control->klass == kClassStatic) continue;
        if (mnemonic != 0 &&
            (control->klass == kClassEdit || MnemonicOf(control->text) != mnemonic)) {
            continue;
        }
        return control->handle;
    }
    return 0;
}

// Alt+letter anywhere, or the bare letter where the focus does not take characters: the control
// whose text marks that letter, searched from the one after the focus.
bool Mnemonic(HWND dialog, WPARAM character) {
    int wanted = character >= 'A' && character <= 'Z' ? character + ('a' - 'A') : character;
    HWND focus = GetFocus();
    HWND control = Search(dialog, IsControlOf(dialog, focus) ? focus : 0, false, 0, wanted, false);
    if (control == 0) return false;
    if (Find(control)->klass == kClassStatic) {
        // A label gives the focus to the control it names: the one after it.
        HWND next = Search(dialog, control, false, 0, 0, true);
        if (next != 0) DialogFocus(next);
    } else {
        DialogFocus(control);
        ClickButton(control);
    }
    return true;
}

bool DialogKeyboard(HWND dialog, const MSG& message) {
    if (!IsControlOf(dialog, message.hwnd)) return false;
    UINT code = static_cast<UINT>(SendMessage(message.hwnd, WM_GETDLGCODE, 0, 0));
    switch (message.message) {
    case WM_KEYDOWN:
        if (code & DLGC_WANTALLKEYS) break;
        switch (message.wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) break;
            if (HWND next =
                    Search(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0, WS_TABSTOP, 0, false)) {
                DialogFocus(next);
            }
            return true;
        case VK_ESCAPE:
            SendMessage(dialog, WM_COMMAND, IDCANCEL, MakeLong(GetDlgItem(dialog, IDCANCEL), 0));
            return true;
        case VK_RETURN: {
            // A focused push button is the one Enter presses; otherwise the default button.
            int id;
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                id = GetDlgCtrlID(message.hwnd);
            } else {
                LRESULT defId = SendMessage(dialog, DM_GETDEFID, 0, 0);
                id = HighWord(defId) == DC_HASDEFID ? LowWord(defId) : IDOK;
            }
            HWND button = GetDlgItem(dialog, id);
            // A disabled default button is not pressed: its command must not run.
            if (button == 0 || IsWindowEnabled(button)) {
                SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MakeLong(button, 0));
            }
            return true;
        }
        }
        break;
    case WM_CHAR:
        if (code & DLGC_WANTCHARS) break;
        if (Mnemonic(dialog, message.wParam)) return true;
        break;
    case WM_SYSCHAR:
        if (Mnemonic(dialog, message.wParam)) return true;
        break;
    }
    return false;
}

void PaintFrame(HWND handle) {
    Window* window = Find(handle);
    RECT rect = BeginPaint(handle);
    frontend::FrontEnd* screen = Screen();
    if (screen == nullptr) return;
    screen->Fill(rect, frontend::kShadeFace);
    DrawEdge(rect, frontend::kEdgeRaised);
    const frontend::Metrics& metrics = Metrics();
    // A front end whose window manager draws the titles gives the caption no height.
    if ((window->style & WS_CAPTION) == WS_CAPTION && metrics.captionHeight > 0) {
        RECT caption = ScreenClientRect(handle);
        caption.bottom = caption.top;
        caption.top = static_cast<int16_t>(caption.top - metrics.captionHeight);
        screen->Fill(caption, frontend::kShadeCaption);
        char fitted[kFitSize];
        const char* text =
            FitText(window->text, caption.right - caption.left - 2 * metrics.captionInset, 1, false,
                    fitted);
        int length = static_cast<int>(strlen(text));
        int width = screen->TextWidth(text, length);
        int x = (caption.left + caption.right - width) / 2;
        if (x < caption.left) x = caption.left;
        screen->Text(x, caption.top + (metrics.captionHeight - metrics.lineHeight) / 2, text,
                     length, frontend::kShadeCaptionText, -1);
    }
}

// A modal loop that runs: what its end puts back. Each lives in the frame of its RunModal, the
// innermost first in the list, so that an abort that leaves loops can end them (EndModalLoops).
struct ModalLoop {
    HWND dialog;
    HWND owner;
    HWND focusBefore;
    bool reenable;
    bool isBox;
    frontend::FrontEnd* screen; // the front end that heard of the dialog's start
    ModalLoop* outer;
};
ModalLoop* innermostLoop;
int modalLoopCount;

// Ends the innermost loop: the owner takes input again, the dialog goes away, the focus goes back
// where it was and the front end hears of the end.
void EndInnermostLoop(int result) {
    ModalLoop& loop = *innermostLoop;
    innermostLoop = loop.outer;
    --modalLoopCount;
    if (loop.reenable) EnableWindow(loop.owner, TRUE);
    Destroy(loop.dialog);
    if (IsWindow(loop.focusBefore) && TakesFocus(loop.focusBefore)) SetFocus(loop.focusBefore);
    if (loop.screen == nullptr) return;
    if (loop.isBox) {
        loop.screen->BoxEnded(loop.dialog, result);
    } else {
        loop.screen->DialogEnded(loop.dialog);
    }
}

} // namespace

void FollowFocus(HWND control) {
    Window* window = Find(control);
    HWND dialog = window != nullptr ? window->parent : 0;
    Window* owner = Find(dialog);
    if (owner == nullptr || owner->klass != kClassDialog) return;
    // The focused push button is the one Enter presses, so it wears the frame; elsewhere the
    // default button does.
    HWND framed = IsPushButton(control) ? control : GetDlgItem(dialog, owner->defId);
    for (HWND child = owner->firstChild; child != 0; child = Find(child)->next) {
        if (!IsPushButton(child)) continue;
        DWORD type = child == framed ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        if ((Find(child)->style & BS_TYPEMASK) != type) SendMessage(child, BM_SETSTYLE, type, 1);
    }
}

void DialogFocus(HWND control) {
    Window* window = Find(control);
    if (window != nullptr && window->klass == kClassEdit) {
        // As in Windows dialogs, a field reached by the keyboard has its whole text selected.
        window->selStart = 0;
        window->selEnd = window->caret = static_cast<uint16_t>(strlen(window->text));
        Invalidate(control);
    }
    SetFocus(control);
}

int RunModal(HWND dialog) {
    Window* window = Find(dialog);
    ModalLoop loop{.dialog = dialog,
                   .owner = window->owner,
                   .focusBefore = window->focusBefore,
                   .reenable = false,
                   .isBox = window->isBox,
                   .screen = Screen(),
                   .outer = innermostLoop};
    if (loop.owner != 0 && IsWindowEnabled(loop.owner)) {
        EnableWindow(loop.owner, FALSE);
        loop.reenable = true;
    }
    innermostLoop = &loop;
    ++modalLoopCount;
    int closes = 0;
    int result = 0;
    while ((window = Find(dialog)) != nullptr && !window->ended) {
        MSG message;
        if (!NextMessage(&message, true)) {
            // No front end: nothing will ever answer. Close as the window's Close command would,
            // and where that does not end it, take the default button.
            if (closes++ == 0) {
                SendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            } else {
                EndDialog(dialog, window->defId != 0 ? window->defId : IDCANCEL);
            }
            continue;
        }
        if (!DialogKeyboard(dialog, message)) {
            TranslateMessage(&message);
            DispatchMessage(&message);
        }
    }
    if (window != nullptr) result = window->result;
    EndInnermostLoop(result);
    return result;
}

int ModalLoopsRunning() {
    return modalLoopCount;
}

void EndModalLoops(int keep) {
    while (modalLoopCount > keep)
        EndInnermostLoop(0);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_SETCURSOR:
        SetCursor(LoadCursor(0, IDC_ARROW));
        return TRUE;
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTSYSMENU) SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(strlen(Find(window)->text));
    case WM_PAINT:
        if (Find(window)->parent == 0) PaintFrame(window);
        return 0;
    }
    return 0;
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = Find(dialog);
    if (window->dialogProc != nullptr && message != WM_PAINT) {
        BOOL handled = window->dialogProc(dialog, message, wParam, lParam);
        if (handled) return handled;
        window = Find(dialog);
        if (window == nullptr) return 0;
    }
    switch (message) {
    case DM_GETDEFID:
        return window->defId != 0 ? MakeLong(window->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
        window->defId = static_cast<int16_t>(wParam);
        return TRUE;
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel == 0 || IsWindowEnabled(cancel)) {
            PostMessage(dialog, WM_COMMAND, IDCANCEL, MakeLong(cancel, 0));
        }
        return 0;
    }
    }
    return DefWindowProc(dialog, message, wParam, lParam);
}

} // namespace win::user

namespace win {

using namespace user;
using namespace common;

namespace {

uint8_t WindowClassOf(const DialogItem& item) {
    static constexpr uint8_t kClasses[] = {kClassButton, kClassEdit, kClassStatic};
    return kClasses[item.classCode - kTemplateButton];
}

} // namespace

int DialogBoxIndirect(HINSTANCE, HGLOBAL dialogTemplate, HWND owner, DLGPROC procedure) {
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dialogTemplate));
    if (bytes == nullptr) return -1;
    TemplateReader reader{bytes, bytes + GlobalSize(dialogTemplate), true};
    DialogHeader header;
    if (!ParseDialogHeader(&reader, &header)) return -1;

    // The template gives the client area; the frame and caption lie around it.
    HWND focusBefore = GetFocus();
    HWND dialog = Create(kClassDialog, owner, 0, header.style & ~WS_VISIBLE, DialogX(header.x),
                         DialogY(header.y), DialogX(header.cx), DialogY(header.cy), header.caption);
    if (dialog == 0) return -1;
    for (int i = 0; i < header.itemCount; ++i) {
        DialogItem item;
        HWND control = 0;
        if (ParseDialogItem(&reader, &item)) {
            control = Create(WindowClassOf(item), dialog, item.id,
                             (item.style | WS_CHILD) & ~WS_POPUP, DialogX(item.x), DialogY(item.y),
                             DialogX(item.cx), DialogY(item.cy), item.text);
        }
        if (control == 0) {
            Destroy(dialog);
            return -1;
        }
        Window* window = Find(dialog);
        if (item.classCode == kTemplateButton && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
            window->defId == 0) {
            window->defId = item.id;
        }
    }
    Window* window = Find(dialog);
    window->dialogProc = procedure;
    window->focusBefore = focusBefore;
    HWND first = Search(dialog, 0, false, WS_TABSTOP, 0, false);
    if (procedure(dialog, WM_INITDIALOG, first, 0) && IsWindow(first)) DialogFocus(first);
    if ((window = Find(dialog)) == nullptr) return -1;
    window->style |= WS_VISIBLE;
    Invalidate(dialog);
    frontend::FrontEnd* screen = Screen();
    if (screen != nullptr) screen->DialogStarted(dialog);
    return RunModal(dialog);
}

BOOL EndDialog(HWND dialog, int result) {
    Window* window = Find(dialog);
    if (window == nullptr || window->klass != kClassDialog) return FALSE;
    window->result = static_cast<int16_t>(result);
    window->ended = true;
    return TRUE;
}

} // namespace win
