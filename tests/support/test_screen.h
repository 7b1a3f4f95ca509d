// A front end for window-system tests: it runs one queued action each time a modal loop waits,
// records what was drawn and announced, and closes whatever is on top once the actions run out.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/frontend/frontend.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "startup/buffers.h"
#include "startup/message_table.h"

namespace tarvel_test {

using namespace win;
using namespace win::frontend;

struct DrawnText {
    std::string text;
    int underline;
    Shade shade;
};

class TestScreen final : public FrontEnd {
  public:
    TestScreen() { Install(this); }
    ~TestScreen() { Install(nullptr); }

    const Metrics& GetMetrics() override { return metrics; }
    int TextWidth(const char*, int length) override { return length * metrics.baseX; }
    void Clip(const RECT&) override {}
    void Fill(const RECT&, Shade) override {}
    void Bevel(const RECT&, Edge) override { ++bevels; }
    void Outline(const RECT&, Shade) override { ++outlines; }
    void Text(int, int, const char* text, int length, Shade shade, int underline) override {
        drawn.push_back({std::string(text, length), underline, shade});
    }
    void FocusMark(const RECT&) override {}
    void CheckMark(const RECT&, bool, bool) override {}
    void DrawIcon(int, int, Icon icon) override { icons.push_back(icon); }
    void Caret(int, int, int) override {}
    void Present() override { ++frames; }
    void SetPointer(Pointer shape) override { pointers.push_back(shape); }

    void PumpInput(bool wait) override {
        if (!wait) {
            ++polls;
            return;
        }
        if (!actions.empty()) {
            auto action = std::move(actions.front());
            actions.pop_front();
            action();
            // An action that delivers nothing still lets the loop look again.
            return;
        }
        // Out of actions: close the window on top, as a person would, and never hang.
        if (++closes > 20) {
            ADD_FAILURE() << "the modal loop does not end";
            std::abort();
        }
        if (!boxes.empty()) {
            UINT type = openFlags.back() & MB_TYPEMASK;
            bool escapes = type == MB_OK || type == MB_OKCANCEL || type == MB_YESNOCANCEL ||
                           type == MB_RETRYCANCEL;
            if (escapes) {
                Key(VK_ESCAPE, 27);
            } else {
                Key(VK_RETURN, '\r');
            }
        } else {
            DeliverClose();
        }
    }

    void BoxStarted(HWND box, HWND owner, const char* text, const char*, UINT flags) override {
        boxes.push_back(box);
        boxOwners.push_back(owner);
        boxTexts.push_back(text);
        boxFlags.push_back(flags);
        openFlags.push_back(flags);
    }
    void BoxEnded(HWND, int result) override {
        boxes.pop_back();
        openFlags.pop_back();
        answers.push_back(result);
    }
    void DialogStarted(HWND dialog) override { dialogs.push_back(dialog); }
    void TextChanged(HWND window) override { changed.push_back(window); }
    // The clipboard and the primary selection: what a field offered, and what it pastes.
    void OfferText(const char* text, int length, bool primary) override {
        (primary ? selected : copied) = std::string(text, length);
    }
    int TakeText(char* buffer, int size, bool primary) override {
        const std::string& text = primary ? primaryText : clipboardText;
        int length =
            static_cast<int>(text.size()) < size ? static_cast<int>(text.size()) : size - 1;
        memcpy(buffer, text.data(), length);
        buffer[length] = 0;
        return length;
    }

    // Input helpers: a key pressed and released, a string typed, a click in a window's middle.
    void Key(int virtualKey, uint32_t character = 0, uint8_t modifiers = 0) {
        DeliverKey(virtualKey, character, true, modifiers, Tick());
        DeliverKey(virtualKey, 0, false, modifiers, Tick());
    }
    void Type(const char* text) {
        for (const char* p = text; *p != 0; ++p)
            Key(0, static_cast<uint8_t>(*p));
    }
    void Click(HWND window, uint8_t modifiers = 0) {
        RECT rect;
        GetWindowRect(window, &rect);
        int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
        DeliverMouse(kMouseLeftDown, x, y, modifiers, Tick());
        DeliverMouse(kMouseLeftUp, x, y, modifiers, Tick());
    }
    DWORD Tick() { return clock += 1000; }

    // Runs action at a wait of a modal loop, after those queued before it.
    void Then(std::function<void()> action) { actions.push_back(std::move(action)); }
    // From inside an action: these run first, in this order, before anything queued earlier.
    void Next(std::vector<std::function<void()>> first) {
        for (auto it = first.rbegin(); it != first.rend(); ++it)
            actions.push_front(std::move(*it));
    }

    Metrics metrics{6, 13, 640, 480, 18, 3, 13, 32, 12, 1, 3};
    std::deque<std::function<void()>> actions;
    std::vector<DrawnText> drawn;
    std::vector<Icon> icons;
    std::vector<Pointer> pointers;
    std::vector<HWND> boxes, boxOwners, dialogs, changed;
    std::vector<std::string> boxTexts;
    std::vector<UINT> boxFlags, openFlags;
    std::vector<int> answers;
    std::string copied, selected;           // offered by a field
    std::string clipboardText, primaryText; // for a field to paste
    int bevels = 0, outlines = 0, frames = 0, polls = 0, closes = 0;
    DWORD clock = 0;
};

// A Windows 3.x dialog template built field by field.
class TemplateWriter {
  public:
    TemplateWriter(DWORD style, int x, int y, int cx, int cy, const char* caption,
                   const char* font = nullptr, int points = 8) {
        Dword(style);
        countAt_ = bytes_.size();
        Byte(0); // item count, filled in by Item
        Word(x), Word(y), Word(cx), Word(cy);
        Byte(0); // no menu
        Byte(0); // the default dialog class
        String(caption);
        if (font != nullptr) {
            Word(points);
            String(font);
        }
    }
    TemplateWriter& Item(int id, uint8_t classCode, DWORD style, int x, int y, int cx, int cy,
                         const char* text) {
        Word(x), Word(y), Word(cx), Word(cy), Word(id);
        Dword(style);
        Byte(classCode);
        String(text);
        Byte(0); // no creation data
        ++bytes_[countAt_];
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // The template in a movable global block, as DialogBoxIndirect takes it.
    HGLOBAL Block(size_t size = SIZE_MAX) const {
        if (size > bytes_.size()) size = bytes_.size();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(size));
        memcpy(GlobalLock(block), bytes_.data(), size);
        GlobalUnlock(block);
        return block;
    }

  private:
    void Byte(unsigned value) { bytes_.push_back(static_cast<uint8_t>(value)); }
    void Word(unsigned value) { Byte(value & 0xFF), Byte(value >> 8); }
    void Dword(DWORD value) { Word(value & 0xFFFF), Word(value >> 16); }
    void String(const char* text) {
        for (const char* p = text; *p != 0; ++p)
            Byte(static_cast<uint8_t>(*p));
        Byte(0);
    }
    std::vector<uint8_t> bytes_;
    size_t countAt_ = 0;
};

// The main dialog's template, from its table of controls.
inline TemplateWriter MainDialogTemplate() {
    TemplateWriter writer(0x90C800C4, 94, 23, 230, 114, "", "MS Sans Serif", 8);
    writer.Item(101, 0x82, 0x50020000, 6, 6, 162, 19, "")
        .Item(105, 0x82, 0x50020000, 6, 27, 74, 8, "Unzip To &Directory: ")
        .Item(106, 0x81, 0x50810080, 6, 39, 162, 12, "")
        .Item(102, 0x80, 0x50010003, 6, 56, 161, 10, "&Overwrite Files Without Prompting")
        .Item(111, 0x80, 0x50010003, 6, 70, 166, 10, "")
        .Item(1, 0x80, 0x50010001, 174, 6, 50, 14, "&Unzip")
        .Item(113, 0x80, 0x50010000, 174, 24, 50, 14, "Run &Tarvel")
        .Item(2, 0x80, 0x50010000, 174, 42, 50, 14, "&Close")
        .Item(104, 0x80, 0x50010000, 174, 78, 50, 14, "&Help")
        .Item(112, 0x80, 0x50010000, 174, 60, 50, 14, "&About")
        .Item(103, 0x82, 0x50020000, 17, 82, 153, 8, "")
        .Item(109, 0x82, 0x50020001, 0, 100, 230, 8, "");
    return writer;
}

// What a dialog procedure under test saw; a test points its procedure at one of these.
struct DialogLog {
    std::vector<std::pair<UINT, WPARAM>> messages; // every message but paint and cursor
    std::vector<int> commands;                     // WM_COMMAND ids
    std::function<void(HWND, int)> onCommand;      // runs for each command
    std::function<void(HWND)> onInit;
    HWND dialog = 0;
};

inline DialogLog* currentLog;

inline BOOL LoggingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    DialogLog& log = *currentLog;
    if (message != WM_PAINT && message != WM_SETCURSOR) log.messages.push_back({message, wParam});
    if (message == WM_INITDIALOG) {
        log.dialog = dialog;
        if (log.onInit) log.onInit(dialog);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        log.commands.push_back(wParam);
        if (log.onCommand) {
            log.onCommand(dialog, wParam);
        } else if (wParam == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    }
    return FALSE;
}

// Runs the main dialog's template with the logging procedure until the screen's actions run out.
inline int RunMainDialog(DialogLog& log, HWND owner = 0) {
    currentLog = &log;
    HGLOBAL block = MainDialogTemplate().Block();
    int result = DialogBoxIndirect(kProgramInstance, block, owner, LoggingDialogProc);
    GlobalFree(block);
    return result;
}

// The program's message table, unpacked by its own decoder as at start-up.
inline void LoadMessages() {
    if (sfx::messageBuffer != nullptr) return;
    if (!sfx::AllocateBuffers()) ADD_FAILURE() << "no memory for the decoder's window";
    sfx::LoadMessageTable();
}

inline std::string TextOf(HWND window) {
    char text[512];
    GetWindowText(window, text, sizeof text);
    return text;
}

} // namespace tarvel_test
