// The script front end: steps from a file, a transcript to a file, nothing drawn.
#include "platform/posix/frontend/script.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

#include "platform/kernel.h"
#include "platform/user.h"

namespace win::frontend {
namespace {

// A screen like a 640 x 480 desktop with an 8-point system font.
constexpr Metrics kScriptMetrics = {6, 13, 640, 480, 18, 3, 13, 32, 12, 1};
// Bounds boxes_, boxTexts_ and boxFlags_, which share one index.
constexpr int kMaxBoxes = 8;
// With four steps already set aside, a further at-poll is turned down as "not a step".
constexpr int kMaxPending = 4;
constexpr int kMaxAutoActions = 64;

// An at-poll step set aside until its poll comes. It holds its own copy of the text, because the
// step buffer is overwritten by the next line read.
struct PendingPoll {
    int poll;
    int line;
    char step[160];
};

// Reads a TEXT: a quoted string with escapes, or the rest of the line as it stands.
void ReadText(const char* from, char* out, size_t size) {
    // The result is cut to size - 1 bytes and terminated, so size must be at least 1.
    size_t length = 0;
    if (*from == '"') {
        for (const char* p = from + 1; *p != 0 && *p != '"' && length + 1 < size; ++p) {
            char c = *p;
            if (c == '\\' && p[1] != 0) {
                // The character after a backslash is consumed here, so \" puts a quote in the text
                // without ending it. A character with no special meaning stands for itself.
                c = *++p;
                c = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
            }
            out[length++] = c;
        }
    } else {
        while (from[length] != 0 && length + 1 < size) {
            out[length] = from[length];
            ++length;
        }
    }
    out[length] = 0;
}

const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// The word at p matches word, followed by a blank or the end.
const char* Word(const char* p, const char* word) {
    // A match with nothing after it returns a pointer to the terminator, not null, so callers test
    // for null and then may find an empty argument. "keyboard" does not match "key".
    size_t length = strlen(word);
    if (strncmp(p, word, length) != 0 ||
        (p[length] != 0 && p[length] != ' ' && p[length] != '\t')) {
        return nullptr;
    }
    return SkipBlanks(p + length);
}

// The prefix at p (case as written), or null.
const char* Prefix(const char* p, const char* prefix) {
    size_t length = strlen(prefix);
    return strncmp(p, prefix, length) == 0 ? p + length : nullptr;
}

// Reads one character and moves *at past it. At least one byte is consumed, so a caller's loop
// must test for the terminator before each call. For the bytes C3 A9, more is 1, the lead byte
// keeps 3, and 3 << 6 | 0x29 gives 0xE9.
uint32_t DecodeUtf8(const char** at) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*at);
    uint32_t c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more != 0) c &= 0x3F >> more;
    // A terminator is not a continuation byte, so a sequence cut short stops before the end of the
    // string.
    while (more-- > 0 && (*p & 0xC0) == 0x80)
        c = (c << 6) | (*p++ & 0x3F);
    *at = reinterpret_cast<const char*>(p);
    return c;
}

struct NamedKey {
    char name[10];
    uint8_t virtualKey;
};

constexpr NamedKey kKeys[] = {
    {"Enter", VK_RETURN},   {"Escape", VK_ESCAPE}, {"Tab", VK_TAB},   {"Space", VK_SPACE},
    {"Backspace", VK_BACK}, {"Delete", VK_DELETE}, {"Home", VK_HOME}, {"End", VK_END},
    {"Left", VK_LEFT},      {"Right", VK_RIGHT},   {"Up", VK_UP},     {"Down", VK_DOWN},
};

// Indexed by button id minus one: id 6 is "Yes". The order must stay that of the ids 1 to 7.
constexpr char kAnswers[][7] = {"OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};

// Plays a script as the user. PumpInput reads lines through NextStep, and Take turns each into
// mouse or key input or into a check of what is on top. The notifications write the transcript as
// things happen. Drawing does nothing, but the metrics are real, so layout and click positions
// still work out.
class ScriptFrontEnd final : public FrontEnd {
  public:
    // Takes over both arguments: steps must come from malloc or calloc, since the destructor frees
    // it.
    ScriptFrontEnd(char* steps, FILE* transcript) : steps_(steps), next_(steps), out_(transcript) {}
    ~ScriptFrontEnd() {
        free(steps_);
        // Finish closes the transcript and sets out_ to stderr, so the file is not closed a second
        // time here.
        if (out_ != stderr) fclose(out_);
    }

    const Metrics& GetMetrics() override { return kScriptMetrics; }
    int TextWidth(const char* text, int length) override {
        int width = 0;
        for (int i = 0; i < length; ++i) {
            // Continuation bytes add no width: a two-byte letter counts once, as 6 units.
            if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) width += kScriptMetrics.baseX;
        }
        return width;
    }
    void Clip(const RECT&) override {}
    void Fill(const RECT&, Shade) override {}
    void Bevel(const RECT&, Edge) override {}
    void Outline(const RECT&, Shade) override {}
    void Text(int, int, const char*, int, Shade, int) override {}
    void FocusMark(const RECT&) override {}
    void CheckMark(const RECT&, bool, bool) override {}
    void DrawIcon(int, int, Icon) override {}
    void Caret(int, int, int) override {}
    void Present() override {}

    void SetPointer(Pointer pointer) override {
        Write("cursor %s\n", pointer == kPointerWait ? "wait" : "arrow");
    }

    void PumpInput(bool wait) override;

    void DialogStarted(HWND dialog) override;
    void BoxStarted(HWND box, HWND owner, const char* text, const char* title,
                    UINT flags) override {
        Write("box owner=%s flags=0x%04x title=", owner != 0 ? "dialog" : "none", flags);
        Quoted(title);
        Write(" text=");
        Quoted(text);
        Write("\n");
        if (boxCount_ < kMaxBoxes) {
            // Only the pointer to the text is kept, so the text must stay valid while the box is
            // up; later steps compare against it and quote it.
            boxes_[boxCount_] = box;
            boxTexts_[boxCount_] = text;
            boxFlags_[boxCount_++] = flags;
        }
    }
    void BoxEnded(HWND, int result) override {
        // Boxes nest, so the one that ends is taken to be the last one started, whatever handle
        // comes in.
        if (boxCount_ > 0) --boxCount_;
        Write("answer %s\n", result >= 1 && result <= 7 ? kAnswers[result - 1] : "?");
    }
    void TextChanged(HWND window) override {
        // Only the status line of the first dialog is recorded; changes to other windows are
        // passed over.
        if (dialog_ != 0 && window == GetDlgItem(dialog_, kScriptStatusId)) {
            Write("status ");
            Quoted(Text(window));
            Write("\n");
        }
    }
    void AfterExec(const char* commandLine, UINT result) override {
        Write("exec ");
        Quoted(commandLine);
        Write(" -> %u\n", result);
    }
    void Finish(int code) override;

  private:
    // kNext lets PumpInput go straight on to the following step. kDelivered makes it return, so
    // that the program can act on the input. kFailed comes with stopped_ set.
    enum Outcome { kNext, kDelivered, kFailed };

    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Quoted(const char* text);
    const char* Text(HWND window) {
        // The buffer is shared: the result holds only until the next call.
        GetWindowText(window, text_, sizeof text_);
        return text_;
    }
    // Writes the script error and stops the script.
    Outcome Fail(int line, const char* what, const char* detail = nullptr) {
        Write("script-error %d: %s", line, what);
        if (detail != nullptr) Quoted(detail);
        Write("\n");
        // No further step is read after this; later waits are met by AnswerForTheUser.
        stopped_ = true;
        return kFailed;
    }
    // The next step and its line number; false at the end of the script.
    bool NextStep(char** step, int* line);
    Outcome Take(char* step, int line, bool atPoll);
    Outcome Keys(const char* keys, int line);
    // The newest box, but only while it is the active window. Zero therefore means either that no
    // box is up or that something else has the input.
    HWND TopBox() {
        HWND active = ActiveWindow();
        return boxCount_ > 0 && active == boxes_[boxCount_ - 1] ? active : 0;
    }
    void Click(HWND control) {
        // The press and the release land on the control's centre, after a move to the same point,
        // with the held modifiers applied.
        RECT rect;
        GetWindowRect(control, &rect);
        int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
        DeliverMouse(kMouseMove, x, y, modifiers_, Tick());
        DeliverMouse(kMouseLeftDown, x, y, modifiers_, Tick());
        DeliverMouse(kMouseLeftUp, x, y, modifiers_, Tick());
    }
    void Key(int virtualKey, uint32_t character, uint8_t modifiers) {
        // Only the press carries the character; the release has none, so a character is typed
        // once.
        DeliverKey(virtualKey, character, true, modifiers, Tick());
        DeliverKey(virtualKey, 0, false, modifiers, Tick());
    }
    // Steps are a second apart: two clicks never make a double click.
    DWORD Tick() { return time_ += 1000; }
    // Called for each wait once the script has run out or failed, so that the program still comes
    // to its end.
    void AnswerForTheUser();

    // The start of the owned text, kept because next_ moves on and free needs the start.
    char* steps_;
    char* next_; // the script's text from the next line on
    int line_ = 0;
    FILE* out_;
    bool stopped_ = false; // the script has run out or failed
    // The first dialog started; later ones are written to the transcript but do not replace it as
    // the target of steps.
    HWND dialog_ = 0;
    HWND boxes_[kMaxBoxes] = {};
    const char* boxTexts_[kMaxBoxes] = {};
    UINT boxFlags_[kMaxBoxes] = {};
    int boxCount_ = 0;
    // Set by hold and release. Key steps and clicks use it; the keys that a set step types do not.
    uint8_t modifiers_ = 0;
    // Calls of PumpInput that did not wait, counted since the last wait without a box on top.
    int polls_ = 0;
    PendingPoll pending_[kMaxPending] = {};
    int pendingCount_ = 0;
    int autoActions_ = 0;
    DWORD time_ = 0;
    char text_[1024];
    // One line of the script; a longer one is cut to 599 bytes.
    char step_[600];
};

// Formatted with the platform's wvsprintf, so that the program carries no printf of the C library
// (some 12 KB of it). Each piece is short: texts of any length go through Quoted.
void ScriptFrontEnd::Write(const char* format, ...) {
    char piece[256];
    va_list arguments;
    va_start(arguments, format);
    wvsprintfn(piece, sizeof piece, format, arguments);
    va_end(arguments);
    fputs(piece, out_);
    // Flushed piece by piece, so the lines written so far are in the transcript however the
    // program ends.
    fflush(out_);
}

// Escapes line ends, quotes and backslashes in the form ReadText reads back, so each text stays on
// one line of the transcript.
void ScriptFrontEnd::Quoted(const char* text) {
    fputc('"', out_);
    for (const char* p = text; *p != 0; ++p) {
        char c = *p;
        const char* escape = c == '\n'   ? "\\n"
                             : c == '\r' ? "\\r"
                             : c == '"'  ? "\\\""
                             : c == '\\' ? "\\\\"
                                         : nullptr;
        if (escape != nullptr) {
            fputs(escape, out_);
        } else {
            fputc(c, out_);
        }
    }
    fputc('"', out_);
}

// The step returned points into step_ and lasts until the next call.
bool ScriptFrontEnd::NextStep(char** step, int* line) {
    while (*next_ != 0) {
        const char* start = next_;
        const char* end = strchr(start, '\n');
        if (end == nullptr) end = start + strlen(start);
        next_ = const_cast<char*>(*end != 0 ? end + 1 : end);
        // Blank lines and # lines are counted too, so the numbers in error messages match the
        // script.
        ++line_;
        size_t length = static_cast<size_t>(end - start);
        // Only the copy is shortened. next_ is already past the whole line, so the tail is not
        // read as another step.
        if (length >= sizeof step_) length = sizeof step_ - 1;
        memcpy(step_, start, length);
        step_[length] = 0;
        if (length > 0 && step_[length - 1] == '\r') step_[--length] = 0;
        char* first = const_cast<char*>(SkipBlanks(step_));
        if (*first == 0 || *first == '#') continue;
        *step = first;
        *line = line_;
        return true;
    }
    return false;
}

void ScriptFrontEnd::DialogStarted(HWND dialog) {
    // Steps go to the first dialog even if another starts later.
    if (dialog_ == 0) dialog_ = dialog;
    Write("dialog caption=");
    Quoted(Text(dialog));
    Write("\n");
    for (HWND control = GetWindow(dialog, GW_CHILD); control != 0;
         control = GetWindow(control, GW_HWNDNEXT)) {
        char name[16];
        GetClassName(control, name, sizeof name);
        for (char* p = name; *p != 0; ++p) {
            // Capitals make the transcript independent of how the class name is spelled, and the
            // test for 'B' below relies on them.
            if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - ('a' - 'A'));
        }
        Write("control %d %s text=", GetDlgCtrlID(control), name);
        Quoted(Text(control));
        Write(" visible=%d enabled=%d", IsWindowVisible(control) ? 1 : 0,
              IsWindowEnabled(control) ? 1 : 0);
        // The low four bits are a button's type. In other classes they mean something else, hence
        // the test of the class name as well.
        DWORD type = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)) & 0x0F;
        if (name[0] == 'B' && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX)) {
            Write(" checked=%d", SendMessage(control, BM_GETCHECK, 0, 0) != 0 ? 1 : 0);
        }
        Write("\n");
    }
    Write("focus %d\n", GetDlgCtrlID(GetFocus()));
}

// Takes a row of keys separated by blanks, such as Tab Shift+Tab "ab". Each is delivered as it is
// read, so when a later one is unknown the earlier ones have already gone out.
ScriptFrontEnd::Outcome ScriptFrontEnd::Keys(const char* keys, int line) {
    const char* p = SkipBlanks(keys);
    if (*p == 0) return Fail(line, "no key given");
    while (*p != 0) {
        if (*p == '"') {
            char typed[256];
            ReadText(p, typed, sizeof typed);
            for (const char* c = typed; *c != 0;)
                Key(0, DecodeUtf8(&c), modifiers_);
            // Past the closing quote.
            for (++p; *p != 0 && *p != '"'; ++p) {
                // Escapes are skipped just as ReadText skips them, so both find the same closing
                // quote, even when the typed text was cut to fit its buffer.
                if (*p == '\\' && p[1] != 0) ++p;
            }
            if (*p == '"') ++p;
        } else {
            uint8_t modifiers = modifiers_;
            static constexpr char kPrefixes[][7] = {"Shift+", "Ctrl+", "Alt+"};
            // A match starts the search again, so prefixes may come in any order. For
            // Ctrl+Shift+Tab, Ctrl adds 2, then Shift adds 1, and Tab goes out with 3.
            for (int i = 0; i < 3;) {
                if (const char* rest = Prefix(p, kPrefixes[i])) {
                    modifiers |= static_cast<uint8_t>(1 << i); // kShift, kControl, kAlt
                    p = rest;
                    i = 0;
                } else {
                    ++i;
                }
            }
            const char* end = p;
            while (*end != 0 && *end != ' ' && *end != '\t')
                ++end;
            size_t length = static_cast<size_t>(end - p);
            int virtualKey = 0;
            for (const NamedKey& key : kKeys) {
                // The lengths must agree as well; otherwise "En" would pass for the start of
                // "Enter".
                if (strlen(key.name) == length && strncmp(key.name, p, length) == 0) {
                    virtualKey = key.virtualKey;
                }
            }
            // The named keys that type a character have it as their key code.
            uint32_t character = virtualKey <= VK_SPACE ? virtualKey : 0;
            int c = *p | 0x20; // lower case
            if (virtualKey == 0 && length == 1 &&
                ((c >= 'a' && c <= 'z') || (*p >= '0' && *p <= '9'))) {
                // Key codes of letters are capitals. Both a and A give the code 'A' and type 'a';
                // with Shift they type 'A'. A digit is its own code and character.
                virtualKey = *p >= 'a' ? *p - ('a' - 'A') : *p;
                character = *p >= 'A' && !(modifiers & kShift) ? c : virtualKey;
            }
            if (virtualKey == 0) {
                char name[32];
                // A size of length + 1 ends the copy at the end of this word, so the message
                // leaves out the keys after it.
                ReadText(p, name, length + 1 < sizeof name ? length + 1 : sizeof name);
                return Fail(line, "unknown key ", name);
            }
            // With Ctrl held the key goes out by its code alone and types nothing.
            if (modifiers & kControl) character = 0;
            Key(virtualKey, character, modifiers);
            p = end;
        }
        p = SkipBlanks(p);
    }
    return kDelivered;
}

// Step names, in the order of the cases below.
constexpr char kStepNames[][8] = {"key",  "click",   "set",     "wait",  "answer",
                                  "hold", "release", "at-poll", "expect"};

// Carries out one step. kind is its index in kStepNames and must agree with the case labels; 9
// means no name matched. A case that cannot make sense of its arguments breaks out to the "not a
// step" error at the end.
ScriptFrontEnd::Outcome ScriptFrontEnd::Take(char* step, int line, bool atPoll) {
    int kind = 0;
    const char* rest = nullptr;
    while (kind < 9 && (rest = Word(step, kStepNames[kind])) == nullptr)
        ++kind;
    if (atPoll && kind > 2) return Fail(line, "at-poll takes only click or key");
    HWND box = TopBox();
    // Null when no box is on top. Fail then leaves the detail out, which suits the message "the
    // dialog is not up".
    const char* boxText = box != 0 ? boxTexts_[boxCount_ - 1] : nullptr;
    bool dialogOnTop = dialog_ != 0 && ActiveWindow() == dialog_;
    const char* notOnTop = box != 0 ? "a box is on top: " : "the dialog is not up";
    char text[512];
    char* end;
    switch (kind) {
    case 0:
        return Keys(rest, line);
    case 1:
    case 2: {
        long id = strtol(rest, &end, 10);
        // strtol leaves end at the start when it finds no digits.
        if (end == rest) return Fail(line, "a control id is missing");
        if (!dialogOnTop) return Fail(line, notOnTop, boxText);
        HWND control = GetDlgItem(dialog_, static_cast<int>(id));
        if (control == 0) return Fail(line, "no such control");
        if (!IsWindowVisible(control)) return Fail(line, "the control is hidden");
        char name[16];
        GetClassName(control, name, sizeof name);
        if (kind == 2 && name[0] != 'E') return Fail(line, "not an edit field");
        // A set step clicks too: keys are delivered without naming a window, so the field needs
        // the focus first.
        Click(control);
        if (kind == 1) return kDelivered;
        // As a person would: to the end, erase every character, then type.
        Key(VK_END, 0, 0);
        // One Backspace for each character, not each byte: a two-byte letter takes one.
        for (const char* c = Text(control); *c != 0;) {
            DecodeUtf8(&c);
            Key(VK_BACK, VK_BACK, 0);
        }
        ReadText(SkipBlanks(end), text, sizeof text);
        for (const char* c = text; *c != 0;)
            Key(0, DecodeUtf8(&c), 0);
        return kDelivered;
    }
    case 3:
        // Despite its name this does not wait: it checks what is on top now. The text need only
        // occur somewhere in the box, so "wait box" with no text accepts any box.
        if (const char* wanted = Word(rest, "box")) {
            ReadText(wanted, text, sizeof text);
            if (box == 0) {
                return Fail(line,
                            dialogOnTop ? "no box is up; the dialog is on top" : "no box is up");
            }
            if (strstr(boxText, text) == nullptr) return Fail(line, "the box reads ", boxText);
            return kNext;
        }
        if (Word(rest, "dialog") == nullptr) break;
        return dialogOnTop ? kNext : Fail(line, notOnTop, boxText);
    case 4:
        if (box == 0) return Fail(line, "no box is up");
        // The answer's place in kAnswers gives the button's id: "answer No" clicks the button with
        // id 7.
        for (int id = 1; id <= 7; ++id) {
            if (Word(rest, kAnswers[id - 1]) == nullptr) continue;
            HWND button = GetDlgItem(box, id);
            if (button == 0) return Fail(line, "the box has no such button: ", boxText);
            Click(button);
            return kDelivered;
        }
        break;
    case 5:
    case 6:
        if (Word(rest, "shift") == nullptr) break;
        // Only the state changes and no key event goes out, so the script runs on.
        modifiers_ = kind == 5 ? (modifiers_ | kShift) : (modifiers_ & ~kShift);
        return kNext;
    case 7: {
        long poll = strtol(rest, &end, 10);
        // A missing number, a number below 1 or a full list ends in the "not a step" error.
        if (end == rest || poll <= 0 || pendingCount_ == kMaxPending) break;
        PendingPoll& pending = pending_[pendingCount_++];
        pending.poll = static_cast<int>(poll);
        pending.line = line;
        // For "at-poll 3 click 2", poll is 3 and "click 2" is kept here unparsed; mistakes in it
        // show only when that poll comes.
        ReadText(SkipBlanks(end), pending.step, sizeof pending.step);
        return kNext;
    }
    case 8:
        if (const char* status = Word(rest, "status")) {
            ReadText(status, text, sizeof text);
            HWND statusLine = dialog_ != 0 ? GetDlgItem(dialog_, kScriptStatusId) : 0;
            if (statusLine == 0) return Fail(line, "there is no status line");
            // Unlike a box's text, the status must match exactly. text_ still holds the status
            // just read by Text, ready for the message.
            if (strcmp(Text(statusLine), text) != 0) return Fail(line, "the status reads ", text_);
            return kNext;
        }
        break;
    }
    return Fail(line, "not a step: ", step);
}

void ScriptFrontEnd::AnswerForTheUser() {
    // Counted over the whole run and not reset: 64 answers are given, and the next call ends the
    // program with code 3.
    if (++autoActions_ > kMaxAutoActions) {
        // The program takes no answer: end it rather than hang.
        Write("script-error %d: the program does not come to an end\n", line_ + 1);
        Finish(3);
        _exit(3);
    }
    if (HWND box = TopBox()) {
        UINT flags = boxFlags_[boxCount_ - 1];
        // Escape can end a box that has a Cancel button or only OK. Others, such as a Yes/No box,
        // get Enter, which presses the default button.
        bool escapes = GetDlgItem(box, IDCANCEL) != 0 || (flags & 0x0F) == MB_OK;
        Key(escapes ? VK_ESCAPE : VK_RETURN, escapes ? 27 : '\r', 0);
    } else {
        DeliverClose();
    }
}

// Without wait this is a poll: it takes the steps due now and returns. With wait it runs the
// script up to the first step that delivers input.
void ScriptFrontEnd::PumpInput(bool wait) {
    if (!wait) {
        ++polls_;
        char* step;
        int line;
        // At-poll steps at the head of the script are taken at a poll too.
        while (!stopped_) {
            // Kept so that a line read ahead can be put back when it is not an at-poll step; the
            // line number has to go back with it.
            char* mark = next_;
            int markLine = line_;
            if (!NextStep(&step, &line)) break;
            if (Word(step, "at-poll") == nullptr) {
                next_ = mark; // left for the next wait
                line_ = markLine;
                break;
            }
            Take(step, line, false);
        }
        for (int i = 0; i < pendingCount_; ++i) {
            if (pending_[i].poll != polls_) continue;
            // Copied out first, because the last entry moves into this slot. The index then steps
            // back so that the moved entry is looked at too. Three steps due at one poll thus run
            // as first, third, second.
            PendingPoll due = pending_[i];
            pending_[i] = pending_[--pendingCount_];
            --i;
            Take(due.step, due.line, true);
        }
        return;
    }
    // A run starts from the dialog waiting for input; a box's wait does not end the run.
    if (TopBox() == 0) polls_ = 0;
    // Checks and state changes run on within one wait. After a failed step the next round finds
    // stopped_ set and answers for the user.
    for (;;) {
        char* step;
        int line;
        if (stopped_ || !NextStep(&step, &line)) {
            stopped_ = true;
            AnswerForTheUser();
            return;
        }
        Outcome outcome = Take(step, line, false);
        if (outcome == kDelivered) return;
    }
}

// Closes the account: a step left over and polls that never came are written as errors before the
// exit line. A script that has already stopped is not searched for leftovers.
void ScriptFrontEnd::Finish(int code) {
    char* step;
    int line;
    if (!stopped_ && NextStep(&step, &line)) {
        Fail(line, "the program ended before this step: ", step);
    }
    for (int i = 0; i < pendingCount_; ++i) {
        Write("script-error %d: poll %d never came\n", pending_[i].line, pending_[i].poll);
    }
    pendingCount_ = 0;
    Write("exit %d\n", code);
    if (out_ != stderr) fclose(out_);
    // Later writes and the destructor must not touch the closed file.
    out_ = stderr;
}

// Returns the file as one terminated string that the caller must free, or null when there is no
// path, the file cannot be opened or memory runs out.
char* ReadWhole(const char* path) {
    FILE* in = path != nullptr ? fopen(path, "re") : nullptr;
    if (in == nullptr) return nullptr;
    size_t size = 0, capacity = 4096;
    char* text = static_cast<char*>(malloc(capacity));
    while (text != nullptr) {
        // One byte is held back for the terminator, so the first read asks for 4095. A full read
        // doubles the buffer and tries again; a short one ends the loop.
        size += fread(text + size, 1, capacity - 1 - size, in);
        if (size < capacity - 1) break;
        capacity *= 2;
        char* bigger = static_cast<char*>(realloc(text, capacity));
        // A failed realloc leaves the old block allocated, so it is freed here; the null text then
        // ends the loop.
        if (bigger == nullptr) free(text);
        text = bigger;
    }
    fclose(in);
    if (text != nullptr) text[size] = 0;
    return text;
}

// Takes over steps. Null stands for a script that could not be read: the front end is still made,
// and the program is answered for until it ends.
FrontEnd* Make(char* steps, const char* transcriptPath) {
    FILE* out = transcriptPath != nullptr ? fopen(transcriptPath, "we") : nullptr;
    if (out == nullptr) out = stderr;
    bool readable = steps != nullptr;
    // An empty script on the heap, so that the destructor can free it like a real one.
    if (!readable) steps = static_cast<char*>(calloc(1, 1));
    auto* frontEnd = steps != nullptr ? new (std::nothrow) ScriptFrontEnd(steps, out) : nullptr;
    if (frontEnd != nullptr && !readable) {
        fputs("script-error 0: the steps cannot be read\n", out);
    }
    return frontEnd;
}

} // namespace

FrontEnd* OpenScriptFrontEnd() {
    return Make(ReadWhole(getenv("TARVEL_SFX_SCRIPT")), getenv("TARVEL_SFX_TRANSCRIPT"));
}

void EndScriptFrontEnd(FrontEnd* frontEnd, int exitCode) {
    // The cast is unchecked: frontEnd must be one made by Make.
    auto* script = static_cast<ScriptFrontEnd*>(frontEnd);
    script->Finish(exitCode);
    delete script;
}

FrontEnd* NewScriptFrontEnd(const char* steps, const char* transcriptPath) {
    // Copied because the front end frees its script; the caller's string stays the caller's.
    char* copy = static_cast<char*>(malloc(strlen(steps) + 1));
    if (copy == nullptr) return nullptr;
    strcpy(copy, steps);
    return Make(copy, transcriptPath);
}

} // namespace win::frontend
