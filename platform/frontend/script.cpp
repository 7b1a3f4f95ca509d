// The script front end: steps from a file (script_steps.h) taken whenever the program waits for
// input, a transcript (script_transcript.h) of what the windows showed, nothing drawn.
#include "platform/frontend/script.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

#include "platform/common/utf8.h"
#include "platform/frontend/screenless.h"
#include "platform/frontend/script_steps.h"
#include "platform/frontend/script_transcript.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace win::frontend {
namespace {

using script::KeyPress;
using script::ReadText;
using script::SkipBlanks;
using script::StepKind;
using script::Word;

constexpr int kMaxBoxes = 8;
constexpr int kMaxPending = 4;
constexpr int kMaxAutoActions = 64;

struct PendingPoll {
    int poll;
    int line;
    char step[160];
};

class ScriptFrontEnd final : public ScreenlessFrontEnd {
  public:
    ScriptFrontEnd(char* steps, HFILE transcript)
        : steps_(steps), reader_(steps), out_(transcript) {}
    ~ScriptFrontEnd() { free(steps_); }

    using ScreenlessFrontEnd::Text; // drawn nowhere; Text(HWND) below reads a window's text
    void SetPointer(Pointer pointer) override { out_.Cursor(pointer == kPointerWait); }

    void PumpInput(bool wait) override;

    void DialogStarted(HWND dialog) override;
    void DialogEnded(HWND dialog) override {
        if (dialog == dialog_) out_.DialogEnd(closingDialog_);
    }
    void BoxStarted(HWND box, HWND owner, const char* text, const char* title,
                    UINT flags) override {
        out_.Box(owner != 0, flags, title, text);
        if (boxCount_ < kMaxBoxes) {
            boxes_[boxCount_] = box;
            boxTexts_[boxCount_] = text;
            boxFlags_[boxCount_++] = flags;
        }
    }
    void BoxEnded(HWND, int result) override {
        if (boxCount_ > 0) --boxCount_;
        out_.Answer(result);
    }
    void TextChanged(HWND window) override {
        if (dialog_ != 0 && window == GetDlgItem(dialog_, kScriptStatusId)) {
            out_.Status(Text(window));
            pollsSinceStatus_ = 0;
        } else if (dialog_ != 0 && window == dialog_) {
            out_.Caption(Text(window));
        }
    }
    void BeforeExec(const char*) override { out_.Flush(); }
    void AfterExec(const char* commandLine, UINT result) override {
        out_.Exec(commandLine, result);
    }
    void Finish(int code) override;
    // The script's file could not be read: the script has no steps.
    void StepsUnreadable() { out_.ScriptError(0, "the steps cannot be read"); }

  private:
    enum Outcome {
        kNext,      // the step holds; the next one follows
        kDelivered, // the step gave the program input; the next one waits for the program
        kFailed,    // the step did not fit the screen, and the script has ended
        kNotAStep,  // the words after the step's name make no step
    };
    // What a step of each kind does (after its name), by StepKind.
    using Taker = Outcome (*)(ScriptFrontEnd& self, const char* rest, int line);
    static const Taker kTakers[script::kStepKinds];

    const char* Text(HWND window) {
        GetWindowText(window, text_, sizeof text_);
        return text_;
    }
    // Writes the script error and stops the script.
    Outcome Fail(int line, const char* what, const char* detail = nullptr) {
        out_.ScriptError(line, what, detail);
        stopped_ = true;
        return kFailed;
    }
    Outcome Take(char* step, int line, bool atPoll);
    Outcome TakeKey(const char* rest, int line);
    Outcome ClickOrSet(const char* rest, int line, bool set);
    Outcome TakeWait(const char* rest, int line);
    Outcome TakeAnswer(const char* rest, int line);
    Outcome HoldShift(const char* rest, bool held);
    Outcome TakeAtPoll(const char* rest, int line);
    Outcome TakeExpect(const char* rest, int line);

    HWND TopBox() {
        HWND active = ActiveWindow();
        return boxCount_ > 0 && active == boxes_[boxCount_ - 1] ? active : 0;
    }
    const char* TopBoxText() { return TopBox() != 0 ? boxTexts_[boxCount_ - 1] : nullptr; }
    bool DialogOnTop() { return dialog_ != 0 && ActiveWindow() == dialog_; }
    // The failure of a step that needs the dialog on top.
    Outcome DialogNotOnTop(int line) {
        return Fail(line, TopBox() != 0 ? "a box is on top: " : "the dialog is not up",
                    TopBoxText());
    }
    void Click(HWND control) {
        RECT rect;
        GetWindowRect(control, &rect);
        int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
        DeliverMouse(kMouseMove, x, y, modifiers_, Tick());
        DeliverMouse(kMouseLeftDown, x, y, modifiers_, Tick());
        DeliverMouse(kMouseLeftUp, x, y, modifiers_, Tick());
    }
    void Press(const KeyPress& press) {
        DeliverKey(press.virtualKey, press.character, true, press.modifiers, Tick());
        DeliverKey(press.virtualKey, 0, false, press.modifiers, Tick());
    }
    // Steps are a second apart: two clicks never make a double click.
    DWORD Tick() { return time_ += 1000; }
    void AnswerForTheUser();

    char* steps_;
    script::StepReader reader_;
    script::TranscriptWriter out_;
    bool stopped_ = false;       // the script has run out or failed
    bool closingDialog_ = false; // the main dialog was sent its Close command after the steps
    HWND dialog_ = 0;
    HWND boxes_[kMaxBoxes] = {};
    const char* boxTexts_[kMaxBoxes] = {};
    UINT boxFlags_[kMaxBoxes] = {};
    int boxCount_ = 0;
    uint8_t modifiers_ = 0;
    int polls_ = 0;
    int pollsSinceStatus_ = 0; // counted up to 2
    PendingPoll pending_[kMaxPending] = {};
    int pendingCount_ = 0;
    int autoActions_ = 0;
    DWORD time_ = 0;
    char text_[1024];
};

// By StepKind.
const ScriptFrontEnd::Taker ScriptFrontEnd::kTakers[script::kStepKinds] = {
    [](ScriptFrontEnd& self, const char* rest, int line) { return self.TakeKey(rest, line); },
    [](ScriptFrontEnd& self, const char* rest, int line) {
        return self.ClickOrSet(rest, line, false);
    },
    [](ScriptFrontEnd& self, const char* rest, int line) {
        return self.ClickOrSet(rest, line, true);
    },
    [](ScriptFrontEnd& self, const char* rest, int line) { return self.TakeWait(rest, line); },
    [](ScriptFrontEnd& self, const char* rest, int line) { return self.TakeAnswer(rest, line); },
    [](ScriptFrontEnd& self, const char* rest, int) { return self.HoldShift(rest, true); },
    [](ScriptFrontEnd& self, const char* rest, int) { return self.HoldShift(rest, false); },
    [](ScriptFrontEnd& self, const char* rest, int line) { return self.TakeAtPoll(rest, line); },
    [](ScriptFrontEnd& self, const char* rest, int line) { return self.TakeExpect(rest, line); },
};

void ScriptFrontEnd::DialogStarted(HWND dialog) {
    if (dialog_ == 0) dialog_ = dialog;
    out_.Dialog(Text(dialog));
    for (HWND control = GetWindow(dialog, GW_CHILD); control != 0;
         control = GetWindow(control, GW_HWNDNEXT)) {
        char name[16];
        GetClassName(control, name, sizeof name);
        for (char* p = name; *p != 0; ++p) {
            if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - ('a' - 'A'));
        }
        DWORD type = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)) & BS_TYPEMASK;
        bool checkBox = name[0] == 'B' && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX);
        int checked = checkBox ? (SendMessage(control, BM_GETCHECK, 0, 0) != 0 ? 1 : 0) : -1;
        out_.Control(GetDlgCtrlID(control), name, Text(control), IsWindowVisible(control) != 0,
                     IsWindowEnabled(control) != 0, checked);
    }
    out_.Focus(GetDlgCtrlID(GetFocus()));
}

ScriptFrontEnd::Outcome ScriptFrontEnd::Take(char* step, int line, bool atPoll) {
    const char* rest = nullptr;
    StepKind kind = script::KindOf(step, &rest);
    if (atPoll && !script::DeliversInput(kind))
        return Fail(line, "at-poll takes only click or key");
    Outcome outcome =
        kind == StepKind::kUnknown ? kNotAStep : kTakers[static_cast<int>(kind)](*this, rest, line);
    return outcome == kNotAStep ? Fail(line, "not a step: ", step) : outcome;
}

ScriptFrontEnd::Outcome ScriptFrontEnd::TakeKey(const char* rest, int line) {
    char unknown[32];
    auto press = [](void* self, const KeyPress& key) {
        static_cast<ScriptFrontEnd*>(self)->Press(key);
    };
    switch (script::ReadKeys(rest, modifiers_, press, this, unknown, sizeof unknown)) {
    case script::KeysRead::kNone:
        return Fail(line, "no key given");
    case script::KeysRead::kUnknown:
        return Fail(line, "unknown key ", unknown);
    case script::KeysRead::kAll:
        break;
    }
    return kDelivered;
}

ScriptFrontEnd::Outcome ScriptFrontEnd::ClickOrSet(const char* rest, int line, bool set) {
    char* end;
    long id = strtol(rest, &end, 10);
    if (end == rest) return Fail(line, "a control id is missing");
    if (!DialogOnTop()) return DialogNotOnTop(line);
    HWND control = GetDlgItem(dialog_, static_cast<int>(id));
    if (control == 0) return Fail(line, "no such control");
    if (!IsWindowVisible(control)) return Fail(line, "the control is hidden");
    char name[16];
    GetClassName(control, name, sizeof name);
    if (set && name[0] != 'E') return Fail(line, "not an edit field");
    Click(control);
    if (!set) return kDelivered;
    // As a person would: to the end, erase every character, then type.
    Press({VK_END, 0, 0});
    for (const char* c = Text(control); *c != 0;) {
        utf8::Decode(c);
        Press({VK_BACK, VK_BACK, 0});
    }
    char text[512];
    ReadText(SkipBlanks(end), text, sizeof text);
    for (const char* c = text; *c != 0;)
        Press({0, utf8::Decode(c), 0});
    return kDelivered;
}

ScriptFrontEnd::Outcome ScriptFrontEnd::TakeWait(const char* rest, int line) {
    if (const char* wanted = Word(rest, "box")) {
        char text[512];
        ReadText(wanted, text, sizeof text);
        if (TopBox() == 0) {
            return Fail(line,
                        DialogOnTop() ? "no box is up; the dialog is on top" : "no box is up");
        }
        if (strstr(TopBoxText(), text) == nullptr)
            return Fail(line, "the box reads ", TopBoxText());
        return kNext;
    }
    if (Word(rest, "dialog") == nullptr) return kNotAStep;
    return DialogOnTop() ? kNext : DialogNotOnTop(line);
}

ScriptFrontEnd::Outcome ScriptFrontEnd::TakeAnswer(const char* rest, int line) {
    HWND box = TopBox();
    if (box == 0) return Fail(line, "no box is up");
    int id = script::AnsweredButton(rest);
    if (id == 0) return kNotAStep;
    HWND button = GetDlgItem(box, id);
    if (button == 0) return Fail(line, "the box has no such button: ", TopBoxText());
    Click(button);
    return kDelivered;
}

ScriptFrontEnd::Outcome ScriptFrontEnd::HoldShift(const char* rest, bool held) {
    if (Word(rest, "shift") == nullptr) return kNotAStep;
    modifiers_ = held ? (modifiers_ | kShift) : (modifiers_ & ~kShift);
    return kNext;
}

ScriptFrontEnd::Outcome ScriptFrontEnd::TakeAtPoll(const char* rest, int line) {
    char* end;
    long poll = strtol(rest, &end, 10);
    if (end == rest || poll <= 0 || pendingCount_ == kMaxPending) return kNotAStep;
    PendingPoll& pending = pending_[pendingCount_++];
    pending.poll = static_cast<int>(poll);
    pending.line = line;
    ReadText(SkipBlanks(end), pending.step, sizeof pending.step);
    return kNext;
}

ScriptFrontEnd::Outcome ScriptFrontEnd::TakeExpect(const char* rest, int line) {
    const char* status = Word(rest, "status");
    if (status == nullptr) return kNotAStep;
    char text[512];
    ReadText(status, text, sizeof text);
    HWND statusLine = dialog_ != 0 ? GetDlgItem(dialog_, kScriptStatusId) : 0;
    if (statusLine == 0) return Fail(line, "there is no status line");
    if (strcmp(Text(statusLine), text) != 0) return Fail(line, "the status reads ", text_);
    return kNext;
}

void ScriptFrontEnd::AnswerForTheUser() {
    if (++autoActions_ > kMaxAutoActions) {
        // The program takes no answer: end it rather than hang.
        out_.ScriptError(reader_.line() + 1, "the program does not come to an end");
        Finish(3);
        _exit(3);
    }
    if (HWND box = TopBox()) {
        UINT flags = boxFlags_[boxCount_ - 1];
        bool escapes = GetDlgItem(box, IDCANCEL) != 0 || (flags & MB_TYPEMASK) == MB_OK;
        Press(escapes ? KeyPress{VK_ESCAPE, 27, 0} : KeyPress{VK_RETURN, '\r', 0});
    } else {
        // Whatever ends the dialog after this, its end is counted as the script's.
        closingDialog_ = DialogOnTop();
        DeliverClose();
    }
}

void ScriptFrontEnd::PumpInput(bool wait) {
    if (!wait) {
        ++polls_;
        // A status line waits only while its entry is written in one piece: from an entry's
        // second piece on, the transcript shows which one is being unzipped.
        if (pollsSinceStatus_ < 2 && ++pollsSinceStatus_ == 2) out_.Flush();
        char* step;
        int line;
        // At-poll steps at the head of the script are taken at a poll too.
        while (!stopped_) {
            script::StepReader::Place mark = reader_.Here();
            if (!reader_.Next(&step, &line)) break;
            if (Word(step, "at-poll") == nullptr) {
                reader_.Return(mark); // left for the next wait
                break;
            }
            Take(step, line, false);
        }
        for (int i = 0; i < pendingCount_; ++i) {
            if (pending_[i].poll != polls_) continue;
            PendingPoll due = pending_[i];
            pending_[i] = pending_[--pendingCount_];
            --i;
            Take(due.step, due.line, true);
        }
        return;
    }
    out_.Flush();
    // A run starts from the dialog waiting for input; a box's wait does not end the run.
    if (TopBox() == 0) polls_ = 0;
    for (;;) {
        char* step;
        int line;
        if (stopped_ || !reader_.Next(&step, &line)) {
            stopped_ = true;
            AnswerForTheUser();
            return;
        }
        Outcome outcome = Take(step, line, false);
        if (outcome == kDelivered) return;
    }
}

void ScriptFrontEnd::Finish(int code) {
    char* step;
    int line;
    if (!stopped_ && reader_.Next(&step, &line)) {
        Fail(line, "the program ended before this step: ", step);
    }
    for (int i = 0; i < pendingCount_; ++i) {
        char what[32];
        wsprintf(what, "poll %d never came", pending_[i].poll);
        out_.ScriptError(pending_[i].line, what);
    }
    pendingCount_ = 0;
    out_.Exit(code);
    out_.Close();
}

// The whole file at path, ended by a zero, or nullptr when it cannot be read. Through the
// platform's file operations, as on both targets: the program carries none of the C library's
// stdio.
char* ReadWhole(const char* path) {
    HFILE in = path != nullptr ? _lopen(path, OF_READ) : HFILE_ERROR;
    if (in == HFILE_ERROR) return nullptr;
    LONG size = 0, capacity = 4096;
    char* text = static_cast<char*>(malloc(static_cast<size_t>(capacity)));
    while (text != nullptr) {
        LONG wanted = capacity - 1 - size;
        LONG got = _hread(in, text + size, wanted);
        if (got > 0) size += got;
        if (got != wanted) break; // the end of the file, or a failed read
        capacity *= 2;
        char* bigger = static_cast<char*>(realloc(text, static_cast<size_t>(capacity)));
        if (bigger == nullptr) free(text);
        text = bigger;
    }
    _lclose(in);
    if (text != nullptr) text[size] = 0;
    return text;
}

FrontEnd* Make(char* steps, const char* transcriptPath) {
    HFILE out = transcriptPath != nullptr ? _lcreat(transcriptPath, 0) : HFILE_ERROR;
    bool readable = steps != nullptr;
    if (!readable) steps = static_cast<char*>(calloc(1, 1));
    auto* frontEnd = steps != nullptr ? new (std::nothrow) ScriptFrontEnd(steps, out) : nullptr;
    if (frontEnd != nullptr && !readable) frontEnd->StepsUnreadable();
    return frontEnd;
}

} // namespace

FrontEnd* OpenScriptFrontEnd() {
    return Make(ReadWhole(getenv("TARVEL_SFX_SCRIPT")), getenv("TARVEL_SFX_TRANSCRIPT"));
}

void EndScriptFrontEnd(FrontEnd* frontEnd, int exitCode) {
    auto* scripted = static_cast<ScriptFrontEnd*>(frontEnd);
    scripted->Finish(exitCode);
    delete scripted;
}

FrontEnd* NewScriptFrontEnd(const char* steps, const char* transcriptPath) {
    char* copy = static_cast<char*>(malloc(strlen(steps) + 1));
    if (copy == nullptr) return nullptr;
    strcpy(copy, steps);
    return Make(copy, transcriptPath);
}

} // namespace win::frontend
