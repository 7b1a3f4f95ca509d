/*
 * Turns script text into steps, and the words of a step into key presses, button ids and plain
 * texts. StepReader::Next copies one line at a time into its own buffer, KindOf matches the first
 * word against the step names, and the rest pointer it gives is in the form that ReadKeys,
 * AnsweredButton and ReadText take. That pointer leads into the reader's buffer, so it goes stale
 * with the next call of Next.
 */
#include "platform/frontend/script_steps.h"

#include <cstring>

#include "platform/common/utf8.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/script_transcript.h"
#include "platform/user.h"

namespace win::frontend::script {

void ReadText(const char* from, char* out, size_t size) {
    size_t length = 0;
    if (*from == '"') {
        // length + 1 < size keeps one byte free for the terminator; a longer text is cut, not
        // refused.
        for (const char* p = from + 1; *p != 0 && *p != '"' && length + 1 < size; ++p) {
            char c = *p;
            // An escaped quote is consumed here, so the loop condition does not see it as the
            // closing one. A backslash at the very end stands for itself.
            if (c == '\\' && p[1] != 0) {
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

const char* Word(const char* p, const char* word) {
    size_t length = strlen(word);
    // p[length] is read only once the whole word has matched, so it lies at most on the
    // terminator. The blank test keeps "key" from matching "keys".
    if (strncmp(p, word, length) != 0 ||
        (p[length] != 0 && p[length] != ' ' && p[length] != '\t')) {
        return nullptr;
    }
    return SkipBlanks(p + length);
}

bool StepReader::Next(char** step, int* line) {
    while (*next_ != 0) {
        const char* start = next_;
        const char* end = strchr(start, '\n');
        if (end == nullptr) end = start + strlen(start);
        // Set before the line is cut or passed over, so the next call starts on a fresh line
        // whatever happens to this one. At the end of the text it rests on the terminator, and
        // every later call returns false.
        next_ = *end != 0 ? end + 1 : end;
        ++line_;
        size_t length = static_cast<size_t>(end - start);
        // A line of 600 bytes or more keeps its first 599; the rest is dropped, not read as
        // another step.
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

namespace {

// By StepKind.
constexpr char kStepNames[kStepKinds][8] = {"key",  "click",   "set",     "wait",  "answer",
                                            "hold", "release", "at-poll", "expect"};

// The table is matched by exact spelling and case, so "enter" is no key.
struct NamedKey {
    char name[10];
    uint8_t virtualKey;
};

constexpr NamedKey kKeys[] = {
    {"Enter", VK_RETURN},   {"Escape", VK_ESCAPE}, {"Tab", VK_TAB},   {"Space", VK_SPACE},
    {"Backspace", VK_BACK}, {"Delete", VK_DELETE}, {"Home", VK_HOME}, {"End", VK_END},
    {"Left", VK_LEFT},      {"Right", VK_RIGHT},   {"Up", VK_UP},     {"Down", VK_DOWN},
};

// By bit: kShift, kControl, kAlt.
constexpr char kModifierPrefixes[][7] = {"Shift+", "Ctrl+", "Alt+"};
static_assert(kShift == 1 << 0 && kControl == 1 << 1 && kAlt == 1 << 2);

// The prefix at p (case as written), or null.
const char* Prefix(const char* p, const char* prefix) {
    size_t length = strlen(prefix);
    return strncmp(p, prefix, length) == 0 ? p + length : nullptr;
}

// A quoted string at p, typed character by character; returns what follows its closing quote.
const char* TypeQuoted(const char* p, uint8_t held, KeySink sink, void* context) {
    char typed[256];
    ReadText(p, typed, sizeof typed);
    for (const char* c = typed; *c != 0;)
        sink(context, {0, utf8::Decode(c), held});
    // Walks the source again, because ReadText does not tell where it stopped and keeps at most
    // 255 bytes. Escapes are skipped in pairs here too, so both walks agree on which quote closes
    // the string.
    for (++p; *p != 0 && *p != '"'; ++p) {
        if (*p == '\\' && p[1] != 0) ++p;
    }
    return *p == '"' ? p + 1 : p;
}

// The press of one named key, letter or digit of length bytes at p; virtualKey 0 when it is none.
KeyPress NamedPress(const char* p, size_t length, uint8_t modifiers) {
    int virtualKey = 0;
    for (const NamedKey& key : kKeys) {
        // The text at p runs on past the key, so the lengths must agree as well as the characters.
        if (strlen(key.name) == length && strncmp(key.name, p, length) == 0) {
            virtualKey = key.virtualKey;
        }
    }
    // The named keys that type a character have it as their key code.
    uint32_t character = virtualKey <= VK_SPACE ? virtualKey : 0;
    int c = *p | 0x20; // lower case
    if (virtualKey == 0 && length == 1 && ((c >= 'a' && c <= 'z') || (*p >= '0' && *p <= '9'))) {
        // The key code is the capital or the digit, the character follows Shift: "a" and "A" both
        // give code 0x41 and type 'a', while Shift+a types 'A'.
        virtualKey = *p >= 'a' ? *p - ('a' - 'A') : *p;
        character = *p >= 'A' && !(modifiers & kShift) ? c : virtualKey;
    }
    if (modifiers & kControl) character = 0;
    return {virtualKey, character, modifiers};
}

} // namespace

StepKind KindOf(const char* step, const char** rest) {
    int kind = 0;
    // With no match the count stops at kStepKinds, which is kUnknown, and rest is left null.
    while (kind < kStepKinds && (*rest = Word(step, kStepNames[kind])) == nullptr)
        ++kind;
    return static_cast<StepKind>(kind);
}

KeysRead ReadKeys(const char* keys, uint8_t held, KeySink sink, void* context, char* unknown,
                  size_t size) {
    const char* p = SkipBlanks(keys);
    if (*p == 0) return KeysRead::kNone;
    while (*p != 0) {
        if (*p == '"') {
            p = TypeQuoted(p, held, sink, context);
        } else {
            uint8_t modifiers = held;
            // Starting over after each match lets the prefixes come in any order: in
            // "Alt+Shift+Tab", Alt matches at i = 2, then Shift at i = 0, which adds 4 and 1 to
            // held. The modifiers apply to this key alone.
            for (int i = 0; i < 3;) {
                if (const char* rest = Prefix(p, kModifierPrefixes[i])) {
                    modifiers |= static_cast<uint8_t>(1 << i);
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
            KeyPress press = NamedPress(p, length, modifiers);
            if (press.virtualKey == 0) {
                // An unquoted text would run to the end of the line, so the bound is narrowed to
                // this key: for "Foo Bar" length is 3 and the bound 4, which gives "Foo".
                ReadText(p, unknown, length + 1 < size ? length + 1 : size);
                return KeysRead::kUnknown;
            }
            sink(context, press);
            p = end;
        }
        p = SkipBlanks(p);
    }
    return KeysRead::kAll;
}

int AnsweredButton(const char* rest) {
    // The names are stored from index 0 and the ids begin at 1, so "Cancel" at index 1 gives 2.
    for (int id = IDOK; id <= IDNO; ++id) {
        if (Word(rest, kAnswerNames[id - 1]) != nullptr) return id;
    }
    return 0;
}

} // namespace win::frontend::script
