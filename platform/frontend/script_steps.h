// The script front end's steps (see script.h): reading a script line by line, naming its steps
// and reading their texts and keys. It knows nothing of windows; the front end that takes the
// steps acts on what they say.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win::frontend::script {

// Reads a TEXT into out (size bytes, terminated): a double-quoted string with the escapes \n, \r,
// \t, \" and \\, or else the rest of the line as it stands.
void ReadText(const char* from, char* out, size_t size);
const char* SkipBlanks(const char* p);
// What follows word and the blanks behind it, when p begins with word followed by a blank or the
// end; null otherwise.
const char* Word(const char* p, const char* word);

// The steps of a script, one a line; blank lines and lines that begin with '#' are passed over.
class StepReader {
  public:
    explicit StepReader(const char* text) : next_(text) {}
    // The next step, without the blanks in front, and its line number; false at the end. The
    // step stays valid until the next call.
    bool Next(char** step, int* line);
    // The number of the line last read.
    int line() const { return line_; }

    // Where the reader stands, to come back to when a step read ahead is left for later.
    struct Place {
        const char* next;
        int line;
    };
    Place Here() const { return {next_, line_}; }
    void Return(Place place) {
        next_ = place.next;
        line_ = place.line;
    }

  private:
    const char* next_; // the script from the next line on
    int line_ = 0;
    char step_[600];
};

enum class StepKind : uint8_t {
    kKey,
    kClick,
    kSet,
    kWait,
    kAnswer,
    kHold,
    kRelease,
    kAtPoll,
    kExpect,
    kUnknown, // no step has that name
};
constexpr int kStepKinds = static_cast<int>(StepKind::kUnknown);

// The kind of step by its first word; rest receives what follows the word.
StepKind KindOf(const char* step, const char** rest);
// The steps that deliver input, which an at-poll step may deliver too.
constexpr bool DeliversInput(StepKind kind) {
    return kind == StepKind::kKey || kind == StepKind::kClick || kind == StepKind::kSet;
}

// One press of a key step: the key (a VK_ code), the character it types (0 for none) and the
// modifiers held (kShift, kControl, kAlt of frontend.h).
struct KeyPress {
    int virtualKey;
    uint32_t character;
    uint8_t modifiers;
};

// Takes each press of a key step as it is read; context is the reader's caller's.
using KeySink = void (*)(void* context, const KeyPress& press);

enum class KeysRead : uint8_t {
    kAll,     // every key was pressed
    kNone,    // the step names no key
    kUnknown, // a key that is not known stopped the step; the keys before it were pressed
};

// Reads the KEY... of a key step and hands each press to sink (with context) as it is read: a named
// key or a letter or digit, each with optional Shift+, Ctrl+ and Alt+ in front, or a quoted string
// typed as it stands. held are the modifiers held for the whole step. With kUnknown, unknown
// receives the key's name (size bytes, terminated).
KeysRead ReadKeys(const char* keys, uint8_t held, KeySink sink, void* context, char* unknown,
                  size_t size);

// The id of the button (IDOK to IDNO) that an answer step names; 0 for none.
int AnsweredButton(const char* rest);

} // namespace win::frontend::script
