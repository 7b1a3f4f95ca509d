// MessageBox is the system's own box. For the script interface the box is found once it is up
// (the first tick of the timer in its modal loop), announced, and given the script's input at
// each tick while it waits.
#include "platform/frontend/frontend.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/windows/handles.h"
#include "platform/windows/native/native_user.h"
#include "platform/windows/script_link.h"

namespace win {

using windows::ToNative;
using windows::ToProgram;

namespace {

constexpr int kMaxBoxes = 8;
constexpr unsigned kTickMilliseconds = 20;

struct Box {
    HWND owner;
    const char* text;
    const char* title;
    UINT flags;
    native::Handle window; // null until found
};

Box boxes[kMaxBoxes];
int boxCount;
bool ticking;

// A box is a visible dialog-class window of the thread that no open box or dialog is already.
bool IsNewBox(native::Handle window, void*) {
    char name[16];
    native::ClassName(window, name, sizeof name);
    if (lstrcmpi(name, "#32770") != 0 || !native::IsVisible(window)) return false;
    for (int i = 0; i < boxCount; ++i)
        if (boxes[i].window == window) return false;
    return !native::IsModal(window);
}

void Tick() {
    frontend::FrontEnd* script = frontend::Installed();
    if (script == nullptr || boxCount == 0) return;
    Box& box = boxes[boxCount - 1];
    if (box.window == nullptr) {
        box.window = native::FindTopWindow(IsNewBox, nullptr);
        if (box.window == nullptr) return;
        HWND handle = ToProgram(box.window);
        windows::ModalStarted(handle);
        script->BoxStarted(handle, box.owner, box.text, box.title, box.flags);
    }
    windows::WaitingForInput();
}

} // namespace

int MessageBox(HWND owner, const char* text, const char* title, UINT flags) {
    frontend::FrontEnd* script = frontend::Installed();
    if (int answer = script != nullptr ? script->AnswerBox(owner, text, title, flags) : 0)
        return answer;
    if (script == nullptr || boxCount == kMaxBoxes)
        return native::ShowMessageBox(ToNative(owner), text, title, flags);
    if (!ticking) native::StartTicks(kTickMilliseconds, Tick);
    ticking = true;
    boxes[boxCount++] = {owner, text, title, flags, nullptr};
    int result = native::ShowMessageBox(ToNative(owner), text, title, flags);
    Box box = boxes[--boxCount];
    if (box.window != nullptr) {
        HWND handle = ToProgram(box.window);
        windows::ModalEnded(handle);
        script->BoxEnded(handle, result);
    }
    return result;
}

} // namespace win
