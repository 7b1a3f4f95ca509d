// The Win32 windows, dialogs, message boxes and queue, with neutral types (see native.h). Texts
// are UTF-8. Message numbers and parameters here are Win32's; the relay (platform/windows/user*)
// turns them into the Windows 3.x shapes that the program speaks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/windows/native/native.h"

namespace native {

// A dialog procedure's view of its messages: the relay's dispatcher.
using DialogHandler = intptr_t (*)(Handle dialog, unsigned message, WParam wParam, LParam lParam);

// A message as the queue gave it, with the real MSG kept for Translate and Dispatch.
struct Message {
    Handle window;
    unsigned message;
    WParam wParam;
    LParam lParam;
    uint32_t time;
    int x, y;
    alignas(8) unsigned char raw[48];
};

// --- Dialogs ------------------------------------------------------------------------------------
// Makes a dialog from a Win32 DLGTEMPLATE in memory (the relay builds one from the program's
// Windows 3.x template); handler receives its messages. 0 when it cannot be made.
Handle CreateDialogFromTemplate(const void* win32Template, Handle owner, DialogHandler handler);
// Runs a modal loop for dialog, which ends when EndModal is called for it: the owner is disabled
// meanwhile, keys go through the dialog manager (IsDialogMessage). idle, when not null, is
// called whenever the queue is empty, before the loop waits; it returns whether it delivered
// input (then the loop looks again at once). The dialog is shown unless show is false. Returns
// the result given to EndModal; the dialog is destroyed.
int RunModal(Handle dialog, Handle owner, bool (*idle)(), bool show);
void EndModal(Handle dialog, int result);
// Whether dialog is in RunModal and has not been ended.
bool IsModal(Handle dialog);
Handle DialogItem(Handle dialog, int id);
int DialogItemId(Handle window);

// --- Windows
// --------------------------------------------------------------------------------------
void SetText(Handle window, const char* text);
int GetText(Handle window, char* buffer, int size);
intptr_t Send(Handle window, unsigned message, WParam wParam, LParam lParam);
bool Post(Handle window, unsigned message, WParam wParam, LParam lParam);
bool Enable(Handle window, bool enable);
bool IsEnabled(Handle window);
bool Show(Handle window, int command);
bool IsVisible(Handle window);
bool IsWindow(Handle window);
bool Place(Handle window, Handle insertAfter, int x, int y, int cx, int cy, unsigned flags);
struct Rect {
    int left, top, right, bottom;
};
Rect WindowRect(Handle window);
int SystemMetric(int index);
void Invalidate(Handle window, bool erase);
Handle Parent(Handle window);
Handle Focus();
Handle SetFocusTo(Handle window);
Handle Active();
// GW_CHILD (5) or GW_HWNDNEXT (2).
Handle Related(Handle window, unsigned relation);
long Style(Handle window);
int ClassName(Handle window, char* buffer, int size);
// The thread's top-level windows, in z order, until visit returns true; that window, or 0.
Handle FindTopWindow(bool (*visit)(Handle window, void* context), void* context);

// --- Message boxes
// --------------------------------------------------------------------------------
int ShowMessageBox(Handle owner, const char* text, const char* title, unsigned flags);

// --- The queue and input
// --------------------------------------------------------------------------
bool Peek(Message* message, unsigned first, unsigned last, unsigned remove);
bool Translate(const Message& message);
intptr_t Dispatch(const Message& message);
int16_t KeyState(int virtualKey);
// The keyboard's scan code of virtualKey, as a key message's lParam carries it (bits 16 to 23).
unsigned ScanCode(int virtualKey);
// Sets the thread's key state of virtualKey as the dialog manager and GetKeyState will read it.
void SetKeyDown(int virtualKey, bool down);
Handle SystemCursor(unsigned id);
Handle SetCursorTo(Handle cursor);
// A timer of the thread that calls tick every period milliseconds from within any message loop
// (a modal loop of the system's, a message box's, or a poll).
void StartTicks(unsigned period, void (*tick)());

} // namespace native
