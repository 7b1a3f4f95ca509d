// The terminal front end: opening it on the terminal, turning the terminal's keys and clicks into
// raw input, and giving the terminal up to a started program and at the end.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include "platform/common/utf8.h"
#include "platform/posix/frontend/terminal_frontend.h"
#include "platform/posix/frontend/terminal_mode.h"
#include "platform/posix/frontend/terminal_terminfo.h"
#include "platform/user.h"

namespace win::frontend {

namespace terminal_parts {

namespace {

constexpr int kEscapeWaitMs = 30; // how long the rest of an escape sequence may take to arrive

// The locale that names the character set, as the C library picks it: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty.
const char* CharacterSetLocale() {
    static const char* const kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : kNames) {
        const char* value = getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return nullptr;
}

uint32_t NowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

} // namespace

// A terminal that cannot place the cursor (TERM=dumb, a printing terminal, an editor's shell
// buffer) cannot show the dialog: it counts as no terminal.
bool TerminalFrontEnd::Open() {
    if (!terminal::CanAddressCursor(getenv("TERM"))) return false;
    traits_ = terminal::DetectTraits(getenv("TERM"), getenv("NO_COLOR"), CharacterSetLocale());
    if (!terminal::EnterTerminalMode()) return false;
    screen_.SetColour(traits_.colour);
    screen_.SetUnicode(traits_.unicode);
    metrics_.baseX = 6; // with kCellWidth 5: 0.3 column per dialog unit
    metrics_.baseY = kCellHeight;
    metrics_.captionHeight = kCellHeight;
    metrics_.frameWidth = kFrame;
    metrics_.lineHeight = kCellHeight;
    metrics_.iconSize = 3 * kCellWidth;
    metrics_.checkSize = 3 * kCellWidth;
    metrics_.bevelWidth = kCellWidth;
    metrics_.captionInset = 5 * kCellWidth; // the close box and the busy mark, on the right
    SetSize();
    RepaintAll();
    return true;
}

void TerminalFrontEnd::SetSize() {
    int columns, rows;
    terminal::GetTerminalSize(&columns, &rows);
    screen_.Resize(columns, rows);
    metrics_.screenWidth = static_cast<int16_t>(screen_.columns() * kCellWidth);
    metrics_.screenHeight = static_cast<int16_t>(screen_.rows() * kCellHeight);
}

void TerminalFrontEnd::BeforeExec(const char*) {
    terminal::LeaveTerminalMode();
    screenGivenAway_ = true;
}

void TerminalFrontEnd::DeliverEvent(const terminal::InputEvent& event, uint32_t time) {
    // Pasted text is kept, its characters only, for the Ctrl+V that its end types: a field pastes
    // it then, and a button, on which no key of it may act, does nothing.
    if (event.kind == terminal::InputKind::kPasteStart) {
        pasting_ = true;
        pastedLength_ = 0;
        return;
    }
    if (pasting_) {
        int length = static_cast<int>(strlen(event.text));
        if (event.kind == terminal::InputKind::kKey &&
            static_cast<uint8_t>(event.text[0]) >= 0x20 &&
            pastedLength_ + length < static_cast<int>(sizeof pasted_)) {
            memcpy(pasted_ + pastedLength_, event.text, length);
            pastedLength_ += length;
        }
        if (event.kind != terminal::InputKind::kPasteEnd) return;
        pasting_ = false;
        DeliverKey('V', 'V' & 0x1F, true, kControl, time);
        DeliverKey('V', 0, false, kControl, time);
        return;
    }
    // Nobody can see what a key or a click would act on.
    if (TooSmall()) return;
    if (event.kind == terminal::InputKind::kKey) {
        const char* text = event.text;
        uint32_t character = *text != 0 ? utf8::Decode(text) : 0;
        DeliverKey(event.virtualKey, character, true, event.modifiers, time);
        // Terminals report no releases: each key goes up again at once.
        DeliverKey(event.virtualKey, character, false, event.modifiers, time);
        return;
    }
    if (event.kind != terminal::InputKind::kMouse || event.button == 1) return;
    if (event.button == 0 && event.pressed && CloseBoxAt(event.column, event.row)) {
        swallowRelease_ = true;
        DeliverClose();
        return;
    }
    if (!event.pressed && swallowRelease_) {
        swallowRelease_ = false;
        return;
    }
    MouseAction action = event.button == 0 ? (event.pressed ? kMouseLeftDown : kMouseLeftUp)
                                           : (event.pressed ? kMouseRightDown : kMouseRightUp);
    // The point of the cell that lies in whatever is drawn on it: a rectangle covers a cell when it
    // holds the cell's centre, a one-row control is drawn in the row where its centre lies.
    int x = event.column * kCellWidth + kCellWidth / 2;
    int y = event.row * kCellHeight + kCellHeight / 2 - 1;
    // Only presses and releases are reported, so the pointer moves to a release before it: a
    // button pressed and let go elsewhere is not clicked.
    if (!event.pressed) DeliverMouse(kMouseMove, x, y, event.modifiers, time);
    DeliverMouse(action, x, y, event.modifiers, time);
}

bool TerminalFrontEnd::ReadMore(int timeoutMs) {
    if (pendingLength_ == sizeof pending_) return true;
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, timeoutMs) <= 0) return false;
    ssize_t got = read(STDIN_FILENO, pending_ + pendingLength_, sizeof pending_ - pendingLength_);
    if (got <= 0) {
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
        // The terminal has gone: nobody can answer, so end as a hang-up does.
        raise(SIGHUP);
        _exit(129); // SIGHUP was ignored (nohup): end all the same
    }
    pendingLength_ += static_cast<size_t>(got);
    return true;
}

void TerminalFrontEnd::PumpInput(bool wait) {
    bool delivered = false;
    for (;;) {
        if (terminal::TakeRedrawRequest()) {
            // A resize, or the terminal taken back after a suspend: centre the windows again when
            // the size changed, and draw everything anew.
            int columns, rows;
            terminal::GetTerminalSize(&columns, &rows);
            if (columns != screen_.columns() || rows != screen_.rows()) {
                SetSize();
                for (int i = 0; i < topWindowCount_; ++i) {
                    if (IsWindow(topWindows_[i])) Place(topWindows_[i], true);
                }
            }
            screen_.Invalidate();
            RepaintAll();
            return; // the window system paints, then asks again
        }
        if (pendingLength_ == 0 && !ReadMore(wait && !delivered ? -1 : 0)) {
            if (!wait || delivered) return;
            continue;
        }
        size_t at = 0;
        while (at < pendingLength_) {
            terminal::InputEvent event;
            size_t taken = terminal::DecodeInput(pending_ + at, pendingLength_ - at, false, &event);
            if (taken == 0) {
                // The start of a sequence: wait briefly for its rest, else take it as it stands.
                for (size_t i = at; i < pendingLength_; ++i)
                    pending_[i - at] = pending_[i];
                pendingLength_ -= at;
                at = 0;
                size_t before = pendingLength_;
                if (ReadMore(kEscapeWaitMs) && pendingLength_ > before) continue;
                taken = terminal::DecodeInput(pending_, pendingLength_, true, &event);
            }
            at += taken;
            if (event.kind != terminal::InputKind::kNone) {
                DeliverEvent(event, NowMs());
                delivered = true;
            }
        }
        pendingLength_ = 0;
        if (delivered || !wait) return;
    }
}

int TerminalFrontEnd::TakeText(char* buffer, int size, bool primary) {
    int length = primary || pastedLength_ >= size ? 0 : pastedLength_;
    memcpy(buffer, pasted_, length);
    buffer[length] = 0;
    pastedLength_ = 0;
    return length;
}

void TerminalFrontEnd::Finish(int) {
    terminal::LeaveTerminalMode();
}

} // namespace terminal_parts

FrontEnd* OpenTerminalFrontEnd() {
    // Made once and kept: the front end lives until the program ends.
    static terminal_parts::TerminalFrontEnd* terminal = nullptr;
    if (terminal == nullptr) terminal = new terminal_parts::TerminalFrontEnd;
    return terminal->Open() ? terminal : nullptr;
}

} // namespace win::frontend
